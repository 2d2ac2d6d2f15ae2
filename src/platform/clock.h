// The local calendar date.
#pragma once

#include <cstdint>
#include <functional>

namespace kormel::platform {

struct CalendarDate {
  int year = 1980;
  int month = 1;  ///< 1 to 12
  int day = 1;    ///< 1 to 31
};

/// Today's local date (TZ honoured), read from the clock at every call.
CalendarDate Today();

/// The local date (TZ honoured) of a moment given in nanoseconds since the
/// epoch, such as a file's modification time.
CalendarDate LocalDateOf(std::int64_t nanoseconds);

/// Replaces the clock, for tests; an empty function puts the real one back.
void SetClockForTesting(std::function<CalendarDate()> clock);

}  // namespace kormel::platform
