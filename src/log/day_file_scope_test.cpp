#include "log/day_file_scope.h"

#include <gtest/gtest.h>

namespace kormel::log {
namespace {

using platform::CalendarDate;

TEST(WithinRunDay, TheSameCalendarDayAndOnTheSecondDay060AlsoTheLeapDayBefore) {
  const struct {
    const char* runDate;
    CalendarDate changed, now;
    bool within;
  } cases[] = {
      {"03-16-1996", {1996, 3, 16}, {1996, 3, 16}, true},
      {"03-16-1996", {1996, 3, 15}, {1996, 3, 16}, false},
      {"03-16-1997", {1996, 3, 16}, {1997, 3, 16}, false},  // a year later: replaced
      {"12-31-1999", {1999, 12, 31}, {1999, 12, 31}, true},
      {"01-01-2000", {1999, 12, 31}, {2000, 1, 1}, false},
      // 2024 is off the leap list: 29 February and 1 March are both 060.
      {"03-01-2024", {2024, 2, 29}, {2024, 3, 1}, true},
      {"03-01-2024", {2024, 2, 28}, {2024, 3, 1}, false},
      {"03-02-2024", {2024, 3, 1}, {2024, 3, 2}, false},
      // The file system's clock need not show the run's date; the day
      // before is the day before by that clock.
      {"03-01-2020", {2031, 6, 30}, {2031, 7, 1}, true},
      // On the list, 1 March is 061 and has its own files.
      {"03-01-1996", {1996, 2, 29}, {1996, 3, 1}, false},
      // Day 060 on 1 March of a year without 29 February follows 28 February, day 059.
      {"03-01-2017", {2017, 2, 28}, {2017, 3, 1}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WithinRunDay(c.changed, c.now, base::RunDateFromText(c.runDate)), c.within)
        << c.runDate << ": changed " << c.changed.year << "-" << c.changed.month << "-"
        << c.changed.day << ", now " << c.now.year << "-" << c.now.month << "-" << c.now.day;
  }
}

}  // namespace
}  // namespace kormel::log
