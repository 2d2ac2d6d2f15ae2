/*
 * Checks the day number and the other date pieces from literal date texts, then the functions that
 * read the clock. For the latter, ClockTest installs a clock that returns its member today_, so a
 * test moves time by assigning to that member.
 */
#include "base/run_date.h"

#include <gtest/gtest.h>

#include "platform/clock.h"

namespace kormel::base {
namespace {

struct DayCase {
  const char* dateText;
  const char* dayNumber;
};

// Leap and common years are paired around the end of February and of the year. With a leap flag
// 12-31-2004 gives 334 + 1 + 31 = 366; without one 12-31-2016 gives 334 + 31 = 365.
const DayCase kDayCases[] = {
    {"01-01-1997", "001"}, {"01-08-1997", "008"}, {"01-09-1997", "009"}, {"01-10-1997", "010"},
    {"04-09-1997", "099"}, {"04-10-1997", "100"},
    // February has no leap term in any year
    {"02-29-1996", "060"}, {"02-29-2016", "060"}, {"02-28-2001", "059"},
    // only the year texts 96, 00, 04, 08 and 12 count as leap years
    {"03-01-2012", "061"}, {"03-01-2000", "061"}, {"03-01-1992", "060"}, {"03-01-2016", "060"},
    {"03-01-2020", "060"}, {"12-31-2016", "365"}, {"12-31-2004", "366"}, {"12-31-2001", "365"},
    {"03-16-1996", "076"}, {"03-05-1996", "065"}, {"05-31-1997", "151"}, {"05-31-1996", "152"},
    {"06-01-1996", "153"}, {"07-04-2008", "186"}, {"09-09-1999", "252"}, {"10-01-1999", "274"},
    {"11-30-1999", "334"}, {"12-01-2012", "336"},
};

TEST(RunDateFromText, GivesTheDayNumberOfEveryMonthAndYearKind) {
  for (const DayCase& c : kDayCases) {
    // The date text is added to the message because the loop goes on after a mismatch and the line
    // number alone would not tell the rows apart.
    EXPECT_EQ(RunDateFromText(c.dateText).dayNumber, c.dayNumber) << c.dateText;
  }
}

TEST(RunDateFromText, FillsEveryPiece) {
  const RunDate date = RunDateFromText("08-07-2001");
  EXPECT_EQ(date.dateText, "08-07-2001");
  EXPECT_EQ(date.monthText, "08");
  EXPECT_EQ(date.dayText, "07");
  EXPECT_EQ(date.yearText, "01");
  EXPECT_EQ(date.leapFlag, 0);
  EXPECT_EQ(date.dayOfMonth, 7);
  // August starts from base 212, and 2001 adds no leap day: 212 + 7 = 219.
  EXPECT_EQ(date.dayOfYear, 219);
  EXPECT_EQ(date.dayNumber, "219");
  EXPECT_EQ(RunDateFromText("03-16-1996").leapFlag, 1);
}

class ClockTest : public ::testing::Test {
 protected:
  // The installed clock holds a pointer to this fixture, so it has to be taken out before the
  // fixture is destroyed. TearDown runs after a failed expectation too.
  void TearDown() override { platform::SetClockForTesting({}); }
  platform::CalendarDate today_;
  void UseTestClock() {
    // Captures the fixture, not a copy of the date, so that a later assignment to today_ shows at
    // the next reading.
    platform::SetClockForTesting([this] { return today_; });
  }
};

TEST_F(ClockTest, CurrentDateTextWritesMonthDayAndFourYearDigits) {
  UseTestClock();
  const struct {
    platform::CalendarDate date;
    const char* text;
  } cases[] = {{{1996, 3, 5}, "03-05-1996"}, {{2000, 1, 1}, "01-01-2000"},
               {{1980, 12, 31}, "12-31-1980"}, {{2099, 10, 9}, "10-09-2099"}};
  for (const auto& c : cases) {
    today_ = c.date;
    EXPECT_EQ(CurrentDateText(), c.text);
  }
}

TEST_F(ClockTest, TheRunKeepsItsDateWhileDatedRecordsReadTheClockAfresh) {
  UseTestClock();
  today_ = {1997, 5, 31};
  const RunDate date = ComputeRunDate();
  // Midnight passes after the run date was computed. The RunDate keeps day 120 + 31 = 151, while
  // CurrentDateText gives the new day.
  today_ = {1997, 6, 1};
  EXPECT_EQ(date.dayNumber, "151");
  EXPECT_EQ(date.dayOfMonth, 31);
  EXPECT_EQ(CurrentDateText(), "06-01-1997");
}

}  // namespace
}  // namespace kormel::base
