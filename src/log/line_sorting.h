// Which of the collecting files a line of the mailer log goes to.
//
// The first byte of a line decides: "!" lines are fatal errors; "*", "%" and
// "$" lines are transfers, a "$" line closed by a separator line; a "+" line
// counts as a transfer only when a "~" line follows it directly, and it is
// written, behind a separator line, when that "~" line is read. Every line
// also goes into the day copy. Most lines of a log start with none of these
// bytes, so the pass asks first, by a table, whether the first byte can sort
// a line anywhere, and sorts only the lines that it can.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace kormel::log {

/// The line of one blank that stands between groups in the transmission history.
inline constexpr std::string_view kSeparatorLine = " ";

/// The line the transmission history gets for a line, if any.
enum class HistoryText : unsigned char { none, current, previous };

/// What one line adds besides the day copy, which gets every line.
struct LineSorting {
  bool fatalError = false;  ///< the current line goes into FDFATAL.ERR
  /// The line that goes into FDTRANS.<day number>, with a separator line in
  /// front of it or behind it when these say so.
  HistoryText history = HistoryText::none;
  bool separatorBefore = false;
  bool separatorAfter = false;
};

/// Sorts the current line, given the line read just before it (empty for the
/// first line) and the fatal-error and transmission-history switches.
inline LineSorting SortLine(std::string_view current, std::string_view previous,
                            bool fatalErrors, bool transmissionHistory) {
  LineSorting sorting;
  if (current.empty()) return sorting;
  switch (current.front()) {
    case '!':
      sorting.fatalError = fatalErrors;
      break;
    case '*':
    case '%':
      if (transmissionHistory) sorting.history = HistoryText::current;
      break;
    case '~':
      if (transmissionHistory && !previous.empty() && previous.front() == '+') {
        sorting.separatorBefore = true;
        sorting.history = HistoryText::previous;
      }
      break;
    case '$':
      if (transmissionHistory) {
        sorting.history = HistoryText::current;
        sorting.separatorAfter = true;
      }
      break;
    default:
      break;
  }
  return sorting;
}

/// Whether the sorting sends a line anywhere besides the day copy.
inline bool SortsOut(const LineSorting& sorting) {
  return sorting.fatalError || sorting.history != HistoryText::none;
}

/// SortLine for one pass, by table. The switches stay as they are for the
/// whole pass, and SortLine looks at nothing but the first byte of the line
/// and whether the previous line starts with "+"; so the table is made by
/// SortLine itself, from lines of one byte after an empty line and after a
/// line "+". An empty line is looked up under CR, as no line starts with one.
class LineSorter {
 public:
  LineSorter(bool fatalErrors, bool transmissionHistory) {
    for (std::size_t value = 0; value < 256; ++value) {
      const char first = static_cast<char>(value);
      const std::string_view line = first == '\r' ? std::string_view() : std::string_view(&first, 1);
      for (const bool afterPlus : {false, true}) {
        const LineSorting sorting = SortLine(line, afterPlus ? "+" : "", fatalErrors, transmissionHistory);
        table_[afterPlus][value] = sorting;
        if (SortsOut(sorting)) sorted_[value] = true;
      }
    }
  }

  /// What SortLine gives for the line.
  const LineSorting& Sort(std::string_view current, std::string_view previous) const {
    const bool afterPlus = !previous.empty() && previous.front() == '+';
    return table_[afterPlus][static_cast<unsigned char>(current.empty() ? '\r' : current.front())];
  }

  /// For each byte, whether a line that starts with it can go anywhere
  /// besides the day copy: the lines that need sorting at all.
  const std::array<bool, 256>& sorted() const { return sorted_; }

 private:
  std::array<std::array<LineSorting, 256>, 2> table_;
  std::array<bool, 256> sorted_{};
};

}  // namespace kormel::log
