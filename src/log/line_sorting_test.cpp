/*
 * Plays short lists of lines through SortLine and compares the fatal errors and the history that
 * come out. SortLine keeps no state between calls, so Sorted carries the previous line along, and
 * the tests look only at the two lists it returns.
 */
#include "log/line_sorting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kormel::log {
namespace {

struct Files {
  std::vector<std::string> fatalErrors, history;
};

// Plays a list of lines through the sorting, as the pass does.
Files Sorted(const std::vector<std::string>& lines, bool fatal = true, bool history = true) {
  Files files;
  // Empty in front of the first line, so a "~" line there finds no "+" line to pair with.
  std::string previous;
  for (const std::string& current : lines) {
    const LineSorting sorting = SortLine(current, previous, fatal, history);
    if (sorting.fatalError) files.fatalErrors.push_back(current);
    if (sorting.separatorBefore) files.history.emplace_back(kSeparatorLine);
    if (sorting.history == HistoryText::current) files.history.push_back(current);
    if (sorting.history == HistoryText::previous) files.history.push_back(previous);
    if (sorting.separatorAfter) files.history.emplace_back(kSeparatorLine);
    // Empty lines are carried over too, which is how one between "+a" and "~c" breaks the pair.
    previous = current;
  }
  return files;
}

using Lines = std::vector<std::string>;

TEST(LineSorting, SortsTheWorkedExample) {
  const Files files = Sorted({"+a", "~b", "*c", "$d", "%e", "!f", "~g"});
  EXPECT_EQ(files.fatalErrors, Lines({"!f"}));
  // "~b" brings in " " and "+a", "$d" brings its own " " behind it, and "~g" adds nothing because
  // it follows "!f".
  EXPECT_EQ(files.history, Lines({" ", "+a", "*c", "$d", " ", "%e"}));
}

TEST(LineSorting, PairsAPlusLineOnlyWithTheTildeLineRightBehindIt) {
  const struct {
    const char* what;
    Lines lines;
    Lines history;
  } cases[] = {
      {"the last + line before the ~ line", {"+a", "+b", "~c"}, {" ", "+b"}},
      {"an empty line breaks the pair", {"+a", "", "~c"}, {}},
      {"a second ~ line adds nothing", {"+a", "~b", "~c"}, {" ", "+a"}},
      {"a ~ line first has no + line", {"~a"}, {}},
      {"a + line alone stays out", {"+a", "x"}, {}},
      {"markers count only as the first byte", {" !a", " *b", "a$"}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(Sorted(c.lines).history, c.history) << c.what;
}

TEST(LineSorting, SwitchesKeepTheirFilesEmpty) {
  const Lines lines = {"!a", "*b", "+c", "~d", "$e", "%f"};
  const Files noFatal = Sorted(lines, false, true);
  EXPECT_TRUE(noFatal.fatalErrors.empty());
  // "*b" and "%f" give one entry each, "~d" gives a separator and "+c", "$e" itself and a
  // separator: 1 + 2 + 2 + 1.
  EXPECT_EQ(noFatal.history.size(), 6u);
  const Files noHistory = Sorted(lines, true, false);
  EXPECT_EQ(noHistory.fatalErrors, Lines({"!a"}));
  EXPECT_TRUE(noHistory.history.empty());
}

}  // namespace
}  // namespace kormel::log
