#include "platform/clock.h"

#include <ctime>

namespace kormel::platform {
namespace {

std::function<CalendarDate()>& TestClock() {
  static std::function<CalendarDate()> clock;
  return clock;
}

CalendarDate LocalDate(std::time_t moment) {
  std::tm local{};
  localtime_r(&moment, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

}  // namespace

CalendarDate Today() {
  if (TestClock()) return TestClock()();
  return LocalDate(std::time(nullptr));
}

CalendarDate LocalDateOf(std::int64_t nanoseconds) {
  // Rounded down, so that a moment before 1970 still falls on its own day.
  std::int64_t seconds = nanoseconds / 1000000000;
  if (nanoseconds % 1000000000 < 0) --seconds;
  return LocalDate(static_cast<std::time_t>(seconds));
}

void SetClockForTesting(std::function<CalendarDate()> clock) { TestClock() = std::move(clock); }

}  // namespace kormel::platform
