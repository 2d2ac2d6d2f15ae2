/*
 * Checks the month-end rule together with the date parsing that feeds it, since the leap flag
 * comes from RunDateFromText and not from the table.
 */
#include "log/maintenance_day.h"

#include <gtest/gtest.h>

#include "base/run_date.h"

namespace kormel::log {
namespace {

TEST(MonthEndDay, ShortensDay31ToTheMonthsLastDayAndLeavesOthers) {
  struct Case {
    const char* date;
    std::int16_t maintenanceDay;
    std::int16_t expectedDay;
    // Whether the batch would run on that date, which is so when the adjusted day equals the day
    // of the month.
    bool runs;
  } cases[] = {
      {"02-29-2012", 31, 29, true},   // 12 is on the leap list
      {"02-28-2012", 31, 29, false},
      {"02-28-2016", 31, 28, true},   // 16 is not on it
      {"02-29-2016", 31, 28, false},
      {"02-28-2013", 31, 28, true},
      {"04-30-1996", 31, 30, true},
      {"06-30-1996", 31, 30, true},
      {"09-30-1996", 31, 30, true},
      {"11-30-1996", 31, 30, true},
      {"01-31-1996", 31, 31, true},
      {"12-31-1996", 31, 31, true},
      {"03-30-1996", 31, 31, false},
      {"02-29-2012", 30, 30, false},  // 30 never comes in February
      {"02-29-2012", 29, 29, true},
      {"02-28-2013", 29, 29, false},
      {"03-15-1996", 15, 15, true},
      {"02-15-1996", 15, 15, true},
      {"03-16-1996", 15, 15, false},
      {"03-16-1996", 0, 0, false},
      {"03-16-1996", -16, -16, false},
      {"03-16-1996", 32, 32, false},
  };
  for (const Case& c : cases) {
    const base::RunDate date = base::RunDateFromText(c.date);
    // For 02-29-2012 the flag is 1, so 31 becomes 28 + 1 = 29 and the day matches; for 02-29-2016
    // it is 0, giving 28, and the 29th does not match.
    const std::int16_t day = MonthEndDay(c.maintenanceDay, date.monthText, date.leapFlag);
    EXPECT_EQ(day, c.expectedDay) << c.date << " day " << c.maintenanceDay;
    EXPECT_EQ(date.dayOfMonth == day, c.runs) << c.date << " day " << c.maintenanceDay;
  }
}

}  // namespace
}  // namespace kormel::log
