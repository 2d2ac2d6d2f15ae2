/*
 * Checks the run date's way into the environment variable and back, then the search that replaces
 * it. Expected dates are compared as month-day-year text. Many cases turn on the leap list, which
 * decides the day number but not whether a date is real.
 */
#include "files/run_date_variable.h"

#include <gtest/gtest.h>

namespace kormel::files {
namespace {

TEST(RunDateValue, WritesTheYearFirstAndReadsOnlyRealDates) {
  EXPECT_EQ(RunDateValue(base::RunDateFromText("03-16-1996")), "1996-03-16");
  EXPECT_EQ(RunDateValue(base::RunDateFromText("01-01-2000")), "2000-01-01");
  const std::optional<base::RunDate> read = RunDateFromValue("2024-03-01");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->dateText, "03-01-2024");
  // 1 March 2024 would be day 61 by the calendar, but the year is off the leap list, so its number
  // is 060.
  EXPECT_EQ(read->dayNumber, "060");
  // 29 February is still a real date in a year that is off the list.
  EXPECT_TRUE(RunDateFromValue("2024-02-29"));
  for (const char* malformed : {"", "2023-02-29", "1996-02-30", "1996-13-01", "1996-00-10", "1996-03-00",
                                "1996-3-16", "96-03-16", "1996/03/16", "1996-03-16 ", "03-16-1996",
                                "199a-03-16", "0000-01-01"}) {
    EXPECT_FALSE(RunDateFromValue(malformed)) << malformed;
  }
}

TEST(RunDateVariableOf, TheFirstEntryOfThatName) {
  EXPECT_EQ(RunDateVariableOf({"A=1", "KORMEL_RUN_DATE=1996-03-16", "KORMEL_RUN_DATE=x"}), "1996-03-16");
  // A variable set to nothing differs from one that is absent, and a longer name that merely
  // starts the same is no match.
  EXPECT_EQ(RunDateVariableOf({"KORMEL_RUN_DATE="}), "");
  EXPECT_EQ(RunDateVariableOf({"A=1", "KORMEL_RUN_DATES=1996-03-16"}), std::nullopt);
}

// In 1996 day 076 is 16 March (31 + 29 + 16), in 1995 it is 17 March (31 + 28 + 17). For 366 the
// search from 2026 still reaches 2012, but from 2040 it stops in 2019 and finds none.
TEST(LatestDateNumbered, TheLatestDateOnOrBeforeThatHasTheNumber) {
  const struct {
    platform::CalendarDate latest;
    const char* dayNumber;
    const char* found;  // nullptr: none
  } cases[] = {
      {{1996, 3, 16}, "076", "03-16-1996"},
      {{1996, 3, 17}, "076", "03-16-1996"},  // written after midnight
      {{1996, 3, 15}, "076", "03-17-1995"},
      // 2024 is off the leap list: 29 February and 1 March are both 060.
      {{2024, 3, 2}, "060", "03-01-2024"},
      {{2024, 2, 29}, "060", "02-29-2024"},
      {{2024, 3, 1}, "061", "03-02-2023"},
      {{1996, 3, 1}, "060", "02-29-1996"},  // on the list, 1 March is 061
      {{2026, 12, 25}, "366", "12-31-2012"},
      {{2040, 1, 1}, "366", nullptr},
      {{2026, 12, 25}, "367", nullptr},
      {{2026, 12, 25}, "000", nullptr},
  };
  for (const auto& c : cases) {
    const std::optional<base::RunDate> found = LatestDateNumbered(c.latest, c.dayNumber);
    EXPECT_EQ(found ? found->dateText : "none", c.found ? c.found : "none")
        << c.dayNumber << " up to " << base::DateTextOf(c.latest);
  }
}

// The copy's time is day 076, so 077 has not come yet in 1996 and means 18 March 1995. An empty or
// malformed value gives way to the name just as an unset one does.
TEST(ArchiverRunDate, TheVariablesDateOrTheDayCopysNumberedDayBeforeItsTime) {
  // Noon UTC of 16 March 1996, which is that date in the local time of any
  // usual time zone.
  const std::int64_t noon = 826977600LL * 1000000000;
  const struct {
    std::optional<std::string_view> value;
    const char* name;
    const char* date;
  } cases[] = {
      {"1996-03-15", "FDLOG.076", "03-15-1996"},  // the variable wins
      {std::nullopt, "FDLOG.076", "03-16-1996"},
      {std::nullopt, "/srv/logs/FDLOG.075", "03-15-1996"},
      {"", "FDLOG.077", "03-18-1995"},
      {"16.03.1996", "FDLOG.077", "03-18-1995"},
      {std::nullopt, "notes.txt", "03-16-1996"},
      {std::nullopt, "FDLOG.366", "03-16-1996"},  // none near: its own date
      {std::nullopt, "FDLOG.999", "03-16-1996"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ArchiverRunDate(c.value, noon, c.name).dateText, c.date)
        << (c.value ? std::string(*c.value) : "unset") << ", " << c.name;
  }
}

}  // namespace
}  // namespace kormel::files
