/*
 * Decides whether the stored text of an archive entry belongs to the day of a fresh one, and how
 * the two become one content. One function weighs the stored time against the fresh date, one
 * joins the texts, and one picks an entry's size out of a listing. They share no state and open no
 * files; the caller passes in the text.
 */
#include "day_rule.h"

#include <cstdint>

#include "base/day_count.h"
#include "base/text.h"

namespace kormel::dayfile {
namespace {

constexpr char kEndOfFileMark = '\x1a';

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (base::UpperCaseLetter(a[i]) != base::UpperCaseLetter(b[i])) return false;
  }
  return true;
}

}  // namespace

bool SameDay(const LocalTime& stored, const LocalTime& fresh, std::string_view name) {
  const std::int64_t freshDay = base::DayCount(fresh.year, fresh.month, fresh.day);
  std::int64_t storedDay = base::DayCount(stored.year, stored.month, stored.day);
  // A stored time rounded up from 23:59:59 lands on the next day's midnight, so 00:00:00 or
  // 00:00:01 on 2 May also matches 1 May.
  const bool roundedUp = stored.hour == 0 && stored.minute == 0 && stored.second <= 1;
  const auto matches = [&](std::int64_t day) {
    if (day == freshDay) return true;
    // 29 February just before 1 March; a year without it has no such day.
    const bool leapDayBefore = fresh.month == 3 && fresh.day == 1 &&
                               base::DayCount(fresh.year, 2, 29) == day && day + 1 == freshDay;
    return leapDayBefore && EndsWith(name, ".060");
  };
  return matches(storedDay) || (roundedUp && matches(storedDay - 1));
}

std::optional<std::string> Join(std::string_view stored, std::string_view fresh) {
  const std::size_t mark = stored.find(kEndOfFileMark);
  const std::string_view kept = stored.substr(0, mark);
  const bool endsLine = EndsWith(kept, "\r\n");
  const std::string_view compared = endsLine ? kept.substr(0, kept.size() - 2) : kept;
  // No value means that the fresh text already holds the kept one and can stand alone. One final
  // CR LF is left out of the comparison, so a stored "par" CR LF matches a fresh "partial".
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
      // Counted at the size line and then closed, so an entry counts once; with duplicate names
      // the count passes 1 and the last size stays.
      ++found.count;
      found.size = std::string(line.substr(7));
      inEntry = false;
    }
  }
  return found;
}

}  // namespace kormel::dayfile
