// Which of the collecting files a line of the mailer log goes to.
//
// The first byte of a line decides: "!" lines are fatal errors; "*", "%" and
// "$" lines are transfers, a "$" line closed by a separator line; a "+" line
// counts as a transfer only when a "~" line follows it directly, and it is
// written, behind a separator line, when that "~" line is read. Every line
// also goes into the day copy. The pass calls this once a line, so it is
// inline and allocates nothing.
#pragma once

#include <array>
#include <string_view>

namespace kormel::log {

/// The line of one blank that stands between groups in the transmission history.
inline constexpr std::string_view kSeparatorLine = " ";

/// A text the transmission history gets for a line.
enum class HistoryText : unsigned char { none, current, previous, separator };

/// What one line adds besides the day copy, which gets every line.
struct LineSorting {
  bool fatalError = false;  ///< the current line goes into FDFATAL.ERR
  /// What goes into FDTRANS.<day number>, in this order; none ends the list.
  std::array<HistoryText, 2> history{HistoryText::none, HistoryText::none};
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
      if (transmissionHistory) sorting.history[0] = HistoryText::current;
      break;
    case '~':
      if (transmissionHistory && !previous.empty() && previous.front() == '+') {
        sorting.history = {HistoryText::separator, HistoryText::previous};
      }
      break;
    case '$':
      if (transmissionHistory) sorting.history = {HistoryText::current, HistoryText::separator};
      break;
    default:
      break;
  }
  return sorting;
}

}  // namespace kormel::log
