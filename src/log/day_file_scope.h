// Which old day file belongs to the run's day.
//
// A day file last changed on the same calendar day as this run holds lines
// of this day, which a rerun must keep. The day number alone does not tell:
// the same number comes back a year later, and in a leap year that the leap
// list leaves out, 29 February and 1 March both have day number 060.
#pragma once

#include <cstdint>

#include "base/run_date.h"
#include "files/day_file.h"
#include "platform/clock.h"

namespace kormel::log {

/// True when a day file last changed on the local date `changed` belongs to
/// the run of `date`, given that the file system's clock says `now`: on the
/// same calendar day, or, on 1 March with day number 060, on 29 February just
/// before.
bool WithinRunDay(const platform::CalendarDate& changed, const platform::CalendarDate& now,
                  const base::RunDate& date);

/// The same test on file times, both read from the file system's clock.
files::SameDayTest DayFileScope(const base::RunDate& date);

}  // namespace kormel::log
