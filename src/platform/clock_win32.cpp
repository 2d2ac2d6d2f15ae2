#include "platform/clock.h"

#include "platform/windows_api.h"

namespace kormel::platform {
namespace {

std::function<CalendarDate()>& TestClock() {
  static std::function<CalendarDate()> clock;
  return clock;
}

}  // namespace

CalendarDate Today() {
  if (TestClock()) return TestClock()();
  SYSTEMTIME local;
  GetLocalTime(&local);
  return {local.wYear, local.wMonth, local.wDay};
}

void SetClockForTesting(std::function<CalendarDate()> clock) { TestClock() = std::move(clock); }

}  // namespace kormel::platform
