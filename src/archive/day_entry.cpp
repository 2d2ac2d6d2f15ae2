#include "archive/day_entry.h"

#include <algorithm>
#include <cstring>

#include "platform/clock.h"
#include "platform/process_self.h"

namespace kormel::archive {
namespace {

constexpr std::size_t kPiece = 64 * 1024;
constexpr std::int64_t kDay = 86400;

bool SameDate(const platform::CalendarDate& a, const platform::CalendarDate& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day;
}

platform::CalendarDate DateOf(std::int64_t seconds) {
  const platform::LocalTime t = platform::LocalTimeOf(seconds);
  return {t.year, t.month, t.day};
}

}  // namespace

bool OfTheSameDay(const EntryFacts& entry, std::int64_t dayCopyNs, const std::string& name) {
  const platform::CalendarDate copy = platform::LocalDateOf(dayCopyNs);
  const platform::LocalTime stored = platform::LocalTimeOf(entry.modified);
  platform::CalendarDate dates[2] = {{stored.year, stored.month, stored.day}, {}};
  int count = 1;
  if (entry.evenSecondsOnly && stored.hour == 0 && stored.minute == 0 && stored.second <= 1) {
    // The day before, by noon of it: no change of summer time moves that across a date.
    platform::LocalTime noon = stored;
    noon.hour = 12;
    dates[count++] = DateOf(platform::MomentOfLocalTime(noon) - kDay);
  }
  for (int i = 0; i < count; ++i) {
    if (SameDate(dates[i], copy)) return true;
    const bool day060 = name.size() >= 4 && name.compare(name.size() - 4, 4, ".060") == 0;
    if (day060 && copy.month == 3 && copy.day == 1 && dates[i].year == copy.year && dates[i].month == 2 &&
        dates[i].day == 29)
      return true;
  }
  return false;
}

NewContent Weigh(ByteSource& stored, ByteSource& fresh) {
  Bytes old(kPiece), now(kPiece);
  std::uint64_t kept = 0;        // of them before the first 1Ah
  bool marked = false;
  std::uint64_t matching = 0;    // how far the new content begins as the stored one
  bool differs = false;
  std::uint8_t lastTwo[2] = {0, 0};
  std::size_t freshFill = 0, freshAt = 0;
  bool freshEnded = false;
  for (;;) {
    const std::size_t got = stored.Read(old);
    if (got == 0) break;
    for (std::size_t i = 0; i < got && !marked; ++i) {
      if (old[i] == 0x1A) {
        marked = true;
        break;
      }
      lastTwo[0] = lastTwo[1];
      lastTwo[1] = old[i];
      ++kept;
      if (differs) continue;
      if (freshAt == freshFill && !freshEnded) {
        freshFill = fresh.Read(now);
        freshAt = 0;
        freshEnded = freshFill == 0;
      }
      if (freshEnded || now[freshAt] != old[i]) {
        differs = true;
        continue;
      }
      ++freshAt;
      ++matching;
    }
  }
  const bool endsInCrLf = kept >= 2 && lastTwo[0] == '\r' && lastTwo[1] == '\n';
  const std::uint64_t compared = endsInCrLf ? kept - 2 : kept;
  NewContent content;
  if (matching >= compared) return content;
  content.keepsOld = true;
  content.keptLength = kept;
  content.crLfBetween = !endsInCrLf;
  return content;
}

}  // namespace kormel::archive
