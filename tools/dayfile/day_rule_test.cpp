/*
 * Pins down the day-file rule with tables of literal cases: when two local times count as one day,
 * what a day entry must hold, and which entry of a 7-Zip listing a name finds. The first two tests
 * loop over their table and print the row's text on a mismatch, so a failing row does not stop the
 * later ones. The listing test searches one made-up listing for several names. No disk, clock or
 * archiver takes part.
 */
#include "day_rule.h"

#include <gtest/gtest.h>

namespace kormel::dayfile {
namespace {

TEST(DayRuleTest, TellsWhetherTheEntryIsOfTheNewFilesDay) {
  struct Case {
    const char* what;
    LocalTime stored;
    LocalTime fresh;
    const char* name;
    bool same;
  };
  // Rows sit on both sides of a limit: 17 March 00:00:00 still counts for 16 March, 00:00:02 no
  // longer does. With 29 February against 1 March 2024 only the name's number differs, .060 giving
  // true and .061 false.
  const Case cases[] = {
      {"earlier the same day", {2024, 3, 16, 8, 0, 0}, {2024, 3, 16, 23, 59, 58}, "FDLOG.076", true},
      {"the day before", {2024, 3, 15, 23, 59, 58}, {2024, 3, 16, 0, 5, 0}, "FDLOG.076", false},
      {"the same day number a year before", {2023, 3, 17, 8, 0, 0}, {2024, 3, 16, 8, 0, 0}, "FDLOG.076",
       false},
      {"a DOS time rounded up to midnight", {2024, 3, 17, 0, 0, 0}, {2024, 3, 16, 23, 59, 59}, "FDLOG.076",
       true},
      {"two seconds past midnight is the new day's", {2024, 3, 17, 0, 0, 2}, {2024, 3, 16, 23, 59, 59},
       "FDLOG.076", false},
      {"29 February before 1 March, day 060", {2024, 2, 29, 10, 0, 0}, {2024, 3, 1, 6, 0, 0}, "FDLOG.060",
       true},
      {"29 February before 1 March, another name", {2024, 2, 29, 10, 0, 0}, {2024, 3, 1, 6, 0, 0},
       "FDLOG.061", false},
      {"28 February before 1 March of a common year", {2023, 2, 28, 10, 0, 0}, {2023, 3, 1, 6, 0, 0},
       "FDLOG.060", false},
      {"29 February of the leap year before", {2020, 2, 29, 10, 0, 0}, {2024, 3, 1, 6, 0, 0}, "FDLOG.060",
       false},
      {"rounded up to 1 March from 29 February", {2024, 3, 1, 0, 0, 0}, {2024, 3, 1, 6, 0, 0}, "FDLOG.060",
       true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SameDay(c.stored, c.fresh, c.name), c.same) << c.what;
  }
}

TEST(DayRuleTest, KeepsTheStoredLinesUnlessTheNewFileBeginsWithThem) {
  struct Case {
    const char* what;
    std::string stored;
    std::string fresh;
    std::optional<std::string> joined;
  };
  // std::nullopt stands for "the new file replaces the entry"; a string is the whole new entry.
  // The literals are split after \x1a because a following B would be read as another hex digit.
  // The binary row gives lengths, since a plain literal would end at its first zero byte.
  const Case cases[] = {
      {"the kept log read again", "A\r\nB\r\n", "A\r\nB\r\nC\r\n", std::nullopt},
      {"the same log, nothing new", "A\r\nB\r\n", "A\r\nB\r\n", std::nullopt},
      {"the old content's final CR LF not counted", "A\r\nB\r\n", "A\r\nB", std::nullopt},
      {"an empty entry", "", "A\r\n", std::nullopt},
      {"a new log after a deleted one", "A\r\n", "B\r\n", "A\r\nB\r\n"},
      {"old content without a line end", "A\r\nB", "C\r\n", "A\r\nB\r\nC\r\n"},
      {"the stored bytes up to their 1Ah", "A\r\n\x1a" "B\r\n", "C\r\n", "A\r\nC\r\n"},
      {"behind the 1Ah nothing is compared", "A\r\n\x1a" "B\r\n", "A\r\nC\r\n", std::nullopt},
      {"a new file shorter than the stored one", "A\r\nB\r\n", "A\r\n", "A\r\nB\r\nA\r\n"},
      {"bytes that are not text", std::string("\0\xff\r\n", 4), std::string("\0\xfe", 2),
       std::string("\0\xff\r\n\0\xfe", 6)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Join(c.stored, c.fresh), c.joined) << c.what;
  }
}

TEST(DayRuleTest, FindsTheEntryInA7ZipListing) {
  // The archive's own block above the dashes also has a Path ending in FDLOG.076, which must not
  // be counted. The two FDLOG.077 entries have no blank line between them.
  const std::string listing =
      "7-Zip (a) 16.02 : Copyright (c) 1999-2016 Igor Pavlov : 2016-05-21\r\n"
      "\r\n"
      "Listing archive: C:\\LOGS\\FDLOG.076\r\n"
      "\r\n"
      "--\r\n"
      "Path = C:\\LOGS\\FDLOG.076\r\n"
      "Type = zip\r\n"
      "Physical Size = 321\r\n"
      "\r\n"
      "----------\r\n"
      "Path = FDLOG.075\r\n"
      "Folder = -\r\n"
      "Size = 100\r\n"
      "\r\n"
      "Path = fdlog.076\r\n"
      "Folder = -\r\n"
      "Size = 250\r\n"
      "\r\n"
      "Path = FDLOG.077\r\n"
      "Size = 7\r\n"
      "Path = FDLOG.077\r\n"
      "Size = 8\r\n";
  const EntryListing one = FindEntry(listing, "FDLOG.076");
  EXPECT_EQ(one.count, 1);
  EXPECT_EQ(one.size, "250");
  EXPECT_EQ(FindEntry(listing, "FDLOG.077").count, 2);
  EXPECT_EQ(FindEntry(listing, "FDLOG.078").count, 0);
  EXPECT_EQ(FindEntry("Path = FDLOG.076\nSize = 9\n", "FDLOG.076").count, 0)
      << "only entries after the archive's own block count";
}

}  // namespace
}  // namespace kormel::dayfile
