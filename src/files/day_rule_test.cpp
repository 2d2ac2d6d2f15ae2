#include "files/day_rule.h"

#include <gtest/gtest.h>

#include <string>

#include "day_content_cases.h"

namespace kormel::files {
namespace {

using platform::CalendarDate;

std::string Shown(const CalendarDate& date) {
  return std::to_string(date.year) + "-" + std::to_string(date.month) + "-" + std::to_string(date.day);
}

TEST(OfRunDay, TheRunsDateTheNewFilesDayOrLaterAndOnTheSecondDay060TheLeapDayBefore) {
  const struct {
    const char* runDate;
    CalendarDate changed, fresh;
    bool ofRunDay;
  } cases[] = {
      {"03-16-1996", {1996, 3, 16}, {1996, 3, 16}, true},
      {"03-16-1996", {1996, 3, 15}, {1996, 3, 16}, false},
      {"03-16-1997", {1996, 3, 16}, {1997, 3, 16}, false},  // a year later: replaced
      // A run that started before midnight and writes after it: the files of
      // its own day are followed, and so are those written after midnight.
      {"03-16-1996", {1996, 3, 16}, {1996, 3, 17}, true},
      {"03-16-1996", {1996, 3, 17}, {1996, 3, 17}, true},
      {"03-16-1996", {1996, 3, 15}, {1996, 3, 17}, false},
      {"12-31-1999", {1999, 12, 31}, {2000, 1, 1}, true},
      {"01-01-2000", {1999, 12, 31}, {2000, 1, 1}, false},
      // Dated later than both (a clock set back): never replaced.
      {"03-16-1996", {1996, 3, 17}, {1996, 3, 16}, true},
      {"03-16-1996", {2031, 1, 1}, {1996, 3, 16}, true},
      // A file system whose clock differs from the host's: its own day counts,
      // what lies between the two days does not.
      {"03-16-1996", {2026, 12, 25}, {2026, 12, 25}, true},
      {"03-16-1996", {2026, 12, 24}, {2026, 12, 25}, false},
      {"03-16-1996", {1996, 3, 18}, {2026, 12, 25}, false},
      // A DOS time of 23:59:59 may be kept rounded up to 00:00:00 of the next day.
      {"03-16-1996", {1996, 3, 17}, {1996, 3, 16}, true},
      // 2024 is off the leap list: 29 February and 1 March are both 060.
      {"03-01-2024", {2024, 2, 29}, {2024, 3, 1}, true},
      {"03-01-2024", {2024, 2, 29}, {2024, 3, 2}, true},  // written after midnight
      {"03-01-2024", {2024, 2, 28}, {2024, 3, 1}, false},
      {"03-02-2024", {2024, 3, 1}, {2024, 3, 2}, false},
      {"03-02-2024", {2024, 2, 29}, {2024, 3, 2}, false},
      {"03-01-2020", {2020, 2, 29}, {2020, 3, 1}, true},
      // The file system's clock need not show the run's date; the day
      // before is the day before by that clock.
      {"03-01-2020", {2031, 6, 30}, {2031, 7, 1}, true},
      {"03-01-2020", {2031, 6, 29}, {2031, 7, 1}, false},
      // On the list, 1 March is 061 and has its own files.
      {"03-01-1996", {1996, 2, 29}, {1996, 3, 1}, false},
      // Day 060 on 1 March of a year without 29 February follows 28 February, day 059.
      {"03-01-2017", {2017, 2, 28}, {2017, 3, 1}, false},
      {"03-01-2023", {2023, 2, 28}, {2023, 3, 1}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OfRunDay(c.changed, base::RunDateFromText(c.runDate), c.fresh), c.ofRunDay)
        << c.runDate << ": changed " << Shown(c.changed) << ", new file " << Shown(c.fresh);
  }
}

// Content given out in pieces of a chosen size, as a decoder would.
class PieceSource final : public ByteSource {
 public:
  PieceSource(std::string_view bytes, std::size_t piece) : bytes_(bytes), piece_(piece) {}
  std::size_t Read(char* into, std::size_t room) override {
    const std::size_t count = std::min({room, piece_, bytes_.size() - at_});
    bytes_.copy(into, count, at_);
    at_ += count;
    read_ += count;
    return count;
  }
  std::size_t read_ = 0;

 private:
  std::string_view bytes_;
  std::size_t piece_;
  std::size_t at_ = 0;
};

class StringSink final : public ByteSink {
 public:
  void Write(const char* bytes, std::size_t count) override { bytes_.append(bytes, count); }
  std::string bytes_;
};

// What the day file of the run's day holds afterwards, as an archiver writes it.
std::string Combined(std::string_view old, std::string_view fresh, std::size_t piece) {
  PieceSource oldSource(old, piece);
  PieceSource newSource(fresh, piece);
  if (Weigh(oldSource, newSource) == Weighing::replaces) return std::string(fresh);
  PieceSource oldAgain(old, piece);
  PieceSource newAgain(fresh, piece);
  StringSink out;
  WriteFollowing(oldAgain, newAgain, out);
  return out.bytes_;
}

TEST(Weigh, NewContentReplacesTheOldWhenItBeginsWithItAndFollowsItOtherwise) {
  for (const test_support::DayContentCase& c : test_support::DayContentCases()) {
    for (std::size_t piece : {1, 2, 3, 7, 4096, 1 << 30}) {
      if (c.content.size() > 5000 && piece < 4096) continue;
      EXPECT_EQ(Combined(c.old, c.content, piece), c.result) << c.what << ", pieces of " << piece;
    }
  }
}

TEST(Weigh, ReadsTheContentsOnlyAsFarAsItMustToDecide) {
  const std::string earlier = test_support::RandomLines(3, 3000);
  const std::string newLog = "B\r\n" + earlier;
  // A new log after a deleted one parts within the first line.
  PieceSource old(earlier, 100);
  PieceSource fresh(newLog, 100);
  EXPECT_EQ(Weigh(old, fresh), Weighing::follows);
  EXPECT_LE(old.read_, 64u * 1024);
  EXPECT_LE(fresh.read_, 64u * 1024);
  // The kept log read again ends the reading at the old content's end.
  const std::string longer = earlier + test_support::RandomLines(4, 30000);
  PieceSource oldAgain(earlier, 100);
  PieceSource longerLog(longer, 100);
  EXPECT_EQ(Weigh(oldAgain, longerLog), Weighing::replaces);
  EXPECT_LE(longerLog.read_, earlier.size() + 64 * 1024);
}

}  // namespace
}  // namespace kormel::files
