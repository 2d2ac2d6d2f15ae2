#include "files/day_rule.h"

#include <algorithm>
#include <cstring>

#include "base/day_count.h"

namespace kormel::files {
namespace {

std::int64_t DayCountOf(const platform::CalendarDate& date) {
  return base::DayCount(date.year, date.month, date.day);
}

// Enough to compare in few calls, small enough for the stack.
constexpr std::size_t kPiece = 32 * 1024;

// A source read through a buffer; old content ends at its first 1Ah.
class Reader {
 public:
  Reader(ByteSource& source, bool endsAtMark) : source_(source), endsAtMark_(endsAtMark) {}

  // The bytes read and not yet taken; reads on when there are none. Empty
  // at the content's end.
  std::string_view Available() {
    if (at_ == fill_ && !ended_) {
      at_ = fill_ = 0;
      ReadMore();
    }
    return {buffer_ + at_, fill_ - at_};
  }
  void Take(std::size_t count) { at_ += count; }

  // The bytes not yet taken, at least `want` of them unless the content
  // ends first.
  std::string_view Ahead(std::size_t want) {
    while (!ended_ && fill_ - at_ < want) {
      std::memmove(buffer_, buffer_ + at_, fill_ - at_);
      fill_ -= at_;
      at_ = 0;
      ReadMore();
    }
    return {buffer_ + at_, fill_ - at_};
  }

  // The content's end lies within what was read.
  bool Ended() const { return ended_; }

 private:
  void ReadMore() {
    const std::size_t room = sizeof buffer_ - fill_;
    char* start = buffer_ + fill_;
    std::size_t got = std::min(source_.Read(start, room), room);
    if (got == 0) {
      ended_ = true;
    } else if (const void* mark = endsAtMark_ ? std::memchr(start, kEndOfFileMark, got) : nullptr) {
      got = static_cast<std::size_t>(static_cast<const char*>(mark) - start);
      ended_ = true;
    }
    fill_ += got;
  }

  ByteSource& source_;
  bool endsAtMark_;
  bool ended_ = false;
  std::size_t at_ = 0;
  std::size_t fill_ = 0;
  char buffer_[kPiece];
};

}  // namespace

bool OfRunDay(const platform::CalendarDate& changed, const base::RunDate& run,
              const platform::CalendarDate& fresh) {
  const platform::CalendarDate runDay = base::CalendarDateOf(run);
  const std::int64_t old = DayCountOf(changed);
  const std::int64_t started = DayCountOf(runDay);
  const std::int64_t written = DayCountOf(fresh);
  if (old == started || old == written || (old > started && old > written)) return true;
  // The day before is 29 February by the run's date; by a file system clock
  // that differs, it is that clock's day before.
  const int year = runDay.year;
  const bool leapYear = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
  const bool secondDay060 = run.dayNumber == "060" && runDay.month == 3 && runDay.day == 1 && leapYear;
  return secondDay060 && (old + 1 == started || old + 1 == written);
}

bool OfRunDay(std::int64_t changedNs, const base::RunDate& run, std::int64_t freshNs) {
  return OfRunDay(platform::LocalDateOf(changedNs), run, platform::LocalDateOf(freshNs));
}

SameDayTest RunDayTest(const base::RunDate& run) {
  return [run](std::int64_t changedNs, std::int64_t nowNs) { return OfRunDay(changedNs, run, nowNs); };
}

bool ReplacesWhereParting(std::string_view rest, bool restIsAll, bool afterCarriageReturn) {
  return restIsAll && (rest.empty() || rest == "\r\n" || (rest == "\n" && afterCarriageReturn));
}

std::string_view LineEndAfter(std::string_view end) { return end.ends_with("\r\n") ? "" : "\r\n"; }

Weighing Weigh(ByteSource& old, ByteSource& fresh) {
  Reader oldContent(old, true);
  Reader newContent(fresh, false);
  bool afterCarriageReturn = false;
  for (;;) {
    const std::string_view a = oldContent.Available();
    // The new content holds the whole old content.
    if (a.empty()) return Weighing::replaces;
    const std::string_view b = newContent.Available();
    if (b.empty()) break;
    const std::size_t count = std::min(a.size(), b.size());
    const std::size_t same =
        static_cast<std::size_t>(std::mismatch(a.data(), a.data() + count, b.data()).first - a.data());
    if (same > 0) afterCarriageReturn = a[same - 1] == '\r';
    oldContent.Take(same);
    newContent.Take(same);
    if (same < count) break;
  }
  // Enough of the old content to tell whether more than its last line end is left.
  const std::string_view rest = oldContent.Ahead(3);
  return ReplacesWhereParting(rest, oldContent.Ended(), afterCarriageReturn) ? Weighing::replaces
                                                                             : Weighing::follows;
}

void WriteFollowing(ByteSource& old, ByteSource& fresh, ByteSink& out) {
  Reader oldContent(old, true);
  char end[2] = {0, 0};
  std::size_t endSize = 0;
  for (std::string_view bytes = oldContent.Available(); !bytes.empty();
       bytes = oldContent.Available()) {
    out.Write(bytes.data(), bytes.size());
    for (char c : bytes.substr(bytes.size() < 2 ? 0 : bytes.size() - 2)) {
      end[0] = end[1];
      end[1] = c;
      endSize = std::min<std::size_t>(endSize + 1, 2);
    }
    oldContent.Take(bytes.size());
  }
  const std::string_view lineEnd = LineEndAfter(std::string_view(end + 2 - endSize, endSize));
  out.Write(lineEnd.data(), lineEnd.size());
  Reader newContent(fresh, false);
  for (std::string_view bytes = newContent.Available(); !bytes.empty();
       bytes = newContent.Available()) {
    out.Write(bytes.data(), bytes.size());
    newContent.Take(bytes.size());
  }
}

}  // namespace kormel::files
