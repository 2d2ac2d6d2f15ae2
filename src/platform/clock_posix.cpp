#include "platform/clock.h"

#include <ctime>

namespace kormel::platform {
namespace {

std::function<CalendarDate()>& TestClock() {
  static std::function<CalendarDate()> clock;
  return clock;
}

}  // namespace

CalendarDate Today() {
  if (TestClock()) return TestClock()();
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

void SetClockForTesting(std::function<CalendarDate()> clock) { TestClock() = std::move(clock); }

}  // namespace kormel::platform
