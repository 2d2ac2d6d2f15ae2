#include "day_rule.h"

#include <cstdint>

namespace kormel::dayfile {
namespace {

constexpr char kEndOfFileMark = '\x1a';

// Days since 1 March of the year 0 of the proleptic Gregorian calendar; only
// differences count.
std::int64_t DayCount(int y, int m, int d) {
  const std::int64_t year = m <= 2 ? y - 1 : y;
  const std::int64_t month = m <= 2 ? m + 9 : m - 3;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t yearOfEra = year - era * 400;
  const std::int64_t dayOfYear = (153 * month + 2) / 5 + d - 1;
  return era * 146097 + yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
}

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Upper(a[i]) != Upper(b[i])) return false;
  }
  return true;
}

}  // namespace

bool SameDay(const LocalTime& stored, const LocalTime& fresh, std::string_view name) {
  const std::int64_t freshDay = DayCount(fresh.year, fresh.month, fresh.day);
  std::int64_t storedDay = DayCount(stored.year, stored.month, stored.day);
  const bool roundedUp = stored.hour == 0 && stored.minute == 0 && stored.second <= 1;
  const auto matches = [&](std::int64_t day) {
    if (day == freshDay) return true;
    // 29 February just before 1 March; a year without it has no such day.
    const bool leapDayBefore = fresh.month == 3 && fresh.day == 1 &&
                               DayCount(fresh.year, 2, 29) == day && day + 1 == freshDay;
    return leapDayBefore && EndsWith(name, ".060");
  };
  return matches(storedDay) || (roundedUp && matches(storedDay - 1));
}

std::optional<std::string> Join(std::string_view stored, std::string_view fresh) {
  const std::size_t mark = stored.find(kEndOfFileMark);
  const std::string_view kept = stored.substr(0, mark);
  const bool endsLine = EndsWith(kept, "\r\n");
  const std::string_view compared = endsLine ? kept.substr(0, kept.size() - 2) : kept;
  if (fresh.substr(0, compared.size()) == compared) return std::nullopt;
  std::string joined;
  joined.reserve(kept.size() + 2 + fresh.size());
  joined.append(kept);
  if (!endsLine) joined.append("\r\n");
  joined.append(fresh);
  return joined;
}

EntryListing FindEntry(std::string_view listing, std::string_view name) {
  EntryListing found;
  // The entries follow the archive's own block, after a line of dashes.
  bool inEntries = false;
  bool inEntry = false;
  while (!listing.empty()) {
    const std::size_t end = listing.find('\n');
    std::string_view line = listing.substr(0, end);
    listing = end == std::string_view::npos ? std::string_view() : listing.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!inEntries) {
      inEntries = line.rfind("----------", 0) == 0;
    } else if (line.rfind("Path = ", 0) == 0) {
      inEntry = SameName(line.substr(7), name);
    } else if (inEntry && line.rfind("Size = ", 0) == 0) {
      ++found.count;
      found.size = std::string(line.substr(7));
      inEntry = false;
    }
  }
  return found;
}

}  // namespace kormel::dayfile
