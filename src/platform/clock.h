// The local calendar date.
#pragma once

#include <functional>

namespace kormel::platform {

struct CalendarDate {
  int year = 1980;
  int month = 1;  ///< 1 to 12
  int day = 1;    ///< 1 to 31
};

/// Today's local date (TZ honoured), read from the clock at every call.
CalendarDate Today();

/// Replaces the clock, for tests; an empty function puts the real one back.
void SetClockForTesting(std::function<CalendarDate()> clock);

}  // namespace kormel::platform
