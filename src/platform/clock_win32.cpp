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

CalendarDate LocalDateOf(std::int64_t nanoseconds) {
  // 100-nanosecond steps from 1601, rounded down so that a moment before
  // 1970 still falls on its own day.
  std::int64_t steps = nanoseconds / 100;
  if (nanoseconds % 100 < 0) --steps;
  steps += 116444736000000000;
  FILETIME when;
  when.dwLowDateTime = static_cast<DWORD>(steps);
  when.dwHighDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(steps) >> 32);
  SYSTEMTIME utc, local;
  // By the rules of summer time of that date, not today's.
  if (steps < 0 || !FileTimeToSystemTime(&when, &utc) ||
      !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) {
    return {};
  }
  return {local.wYear, local.wMonth, local.wDay};
}

void SetClockForTesting(std::function<CalendarDate()> clock) { TestClock() = std::move(clock); }

}  // namespace kormel::platform
