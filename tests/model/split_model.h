// What the pass over a mailer log must give, read straight from the rules
// byte by byte. It shares nothing with kormel's block reader or its sorting
// table, so that the fuzz target and the end-to-end suites (through
// kormel_split_model) can hold kormel's files against it: the tests' one
// reading of the rules.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kormel::split_model {

// The longest line the rules allow; one byte more stops the reading.
inline constexpr std::size_t kLongestLine = 32766;

// The lines of a log, each without its line end and its NULs. `tooLong` when
// a line reached 32,767 bytes: `lines` then holds those before it.
struct Lines {
  std::vector<std::string> lines;
  bool tooLong = false;
};

Lines ReadLines(std::string_view log);

// The day copy made straight from the log's bytes, not from its lines: NULs
// dropped, every line end a CR LF, and one after the last line when bytes
// came after the last line end. Meant for a log with no line too long.
std::string DayCopyOf(std::string_view log);

// What the three files get: the day copy, and this run's part of the
// fatal-error file (its lines, without the header) and of the transmission
// history.
struct Outputs {
  std::string dayCopy, fatalErrors, history;
};

// Appends LINE and a CR LF to FILE.
void Put(std::string& file, std::string_view line);

// Sorts LINES by their first bytes, the switches for fatal errors and the
// transmission history as given.
Outputs SortByTheRules(const std::vector<std::string>& lines, bool fatal, bool history);

}  // namespace kormel::split_model
