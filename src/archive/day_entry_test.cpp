#include "archive/day_entry.h"

#include <gtest/gtest.h>

#include <ctime>

#include "platform/process_self.h"
#include "platform/test_host.h"

namespace kormel::archive {
namespace {

Bytes Of(const std::string& text) { return Bytes(text.begin(), text.end()); }

TEST(WeighTest, TodaysEntryIsReplacedByACopyThatBeginsWithItAndKeptInFrontOfAnyOther) {
  struct Case {
    const char* stored;
    const char* fresh;
    bool keepsOld;
    std::uint64_t kept;
    bool crLf;
  };
  const Case cases[] = {
      {"a\r\nb\r\n", "a\r\nb\r\nc\r\n", false, 0, false},
      {"a\r\nb\r\n", "a\r\nb\r\n", false, 0, false},
      {"a\r\nhalf a line\r\n", "a\r\nhalf a line, now whole\r\n", false, 0, false},
      {"a\r\nb\r\n", "c\r\n", true, 6, false},
      {"a\r\nb\r\n", "a\r\n", true, 6, false},
      {"a\r\ntorn", "c\r\n", true, 7, true},
      {"a\r\n\x1anever read\r\n", "b\r\n", true, 3, false},
      {"a\x1a", "b\r\n", true, 1, true},
      {"a\r\n\x1a\x1a", "a\r\nb\r\n", false, 0, false},
      {"\x1a", "b\r\n", false, 0, false},
  };
  for (const Case& c : cases) {
    HeldBytes stored(Of(c.stored)), fresh(Of(c.fresh));
    const NewContent content = Weigh(stored, fresh);
    EXPECT_EQ(content.keepsOld, c.keepsOld) << c.stored << " | " << c.fresh;
    if (c.keepsOld) {
      EXPECT_EQ(content.keptLength, c.kept) << c.stored;
      EXPECT_EQ(content.crLfBetween, c.crLf) << c.stored;
    }
  }
}

std::int64_t At(int year, int month, int day, int hour, int minute, int second) {
  return platform::MomentOfLocalTime({year, month, day, hour, minute, second});
}

TEST(OfTheSameDayTest, TheCalendarDayOfTheDayCopyCountsWithADosMidnightAndDay060) {
  platform::EnvironmentOverride zone("TZ", "America/New_York");
  tzset();
  struct Case {
    const char* name;
    std::int64_t stored;
    bool evenSecondsOnly;
    std::int64_t copy;
    bool same;
  };
  const Case cases[] = {
      {"FDLOG.076", At(2024, 3, 16, 0, 0, 0), false, At(2024, 3, 16, 23, 59, 59), true},
      {"FDLOG.076", At(2024, 3, 16, 23, 59, 59), false, At(2024, 3, 17, 0, 0, 1), false},
      // A DOS time of 00:00:00 may be 23:59:59 of the day before, rounded up.
      {"FDLOG.076", At(2024, 3, 17, 0, 0, 0), true, At(2024, 3, 16, 23, 59, 59), true},
      {"FDLOG.076", At(2024, 3, 17, 0, 0, 0), false, At(2024, 3, 16, 23, 59, 59), false},
      {"FDLOG.060", At(2024, 2, 29, 18, 0, 0), false, At(2024, 3, 1, 9, 0, 0), true},
      {"FDLOG.061", At(2024, 2, 29, 18, 0, 0), false, At(2024, 3, 1, 9, 0, 0), false},
      {"FDLOG.060", At(2024, 2, 28, 18, 0, 0), false, At(2024, 3, 1, 9, 0, 0), false},
      // Half an hour after midnight in summer time is still that day.
      {"FDLOG.198", At(2024, 7, 16, 0, 30, 0), false, At(2024, 7, 16, 23, 0, 0), true},
  };
  for (const Case& c : cases) {
    EntryFacts entry{c.name, 0, 0, c.stored, c.evenSecondsOnly};
    EXPECT_EQ(OfTheSameDay(entry, c.copy * 1000000000, c.name), c.same) << c.name << " " << c.stored;
  }
}

}  // namespace
}  // namespace kormel::archive
