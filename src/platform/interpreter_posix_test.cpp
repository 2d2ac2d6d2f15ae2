/*
 * Checks how the POSIX side finds environment entries, builds shell arguments, quotes paths and
 * locates the archivers. Most tests compare plain strings, but one runs the real shell and reads
 * back what it made of a quoted path, so it needs a working /bin/sh and a writable scratch
 * directory.
 */
#include "platform/interpreter.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "platform/process.h"
#include "test_support.h"

namespace kormel::platform {
namespace {

using Words = std::vector<std::string>;

TEST(Interpreter, FindsTheFirstEntryOfExactlyThatName) {
  const Words environment{"comspec=/bin/a", "COMSPEC =/bin/b", "XCOMSPEC=/bin/c", "COMSPEC",
                          "COMSPEC=/bin/d", "COMSPEC=/bin/e"};
  // Index 4 is the first match: the earlier entries differ in case, have a blank where the '='
  // must be, start with another letter, or lack the '=' altogether.
  EXPECT_EQ(FindEnvironmentEntry(environment, kInterpreterVariable), 4u);
  // An entry with an empty value still counts as found and hides the later one.
  EXPECT_EQ(FindEnvironmentEntry({"PATH=", "PATH=/bin"}, kSearchPathVariable), 0u);
  EXPECT_EQ(FindEnvironmentEntry({"Path=/bin", "PATHS=/bin"}, kSearchPathVariable), std::nullopt);
}

TEST(Interpreter, IsAPosixShellGivenTheCommandAfterDashC) {
  EXPECT_EQ(StandardInterpreter(), "/bin/sh");
  EXPECT_EQ(SearchPathSeparator(), ':');
  EXPECT_EQ(CommandArguments("PKZIP 'a.zip' 'b'"), (Words{"-c", "PKZIP 'a.zip' 'b'"}));
  // A batch found in the current directory runs as a script, without its run bit.
  EXPECT_EQ(BatchArguments("month.bat", "MONTH.BAT"), Words{"./MONTH.BAT"});
  EXPECT_EQ(BatchArguments("month.bat", ""), (Words{"-c", "month.bat"}));
}

TEST(Interpreter, QuotesAPathAsOneWordThatTheShellGivesBackAsItStands) {
  test_support::ScratchDirectory scratch("quoting");
  const std::string out = (scratch.path() / "out").string();
  for (const std::string path :
       {"/srv/fido/logs/FDLOG03.ZIP", "it's", "$(touch x) `y` $HOME", "a b\tc", "%PATH% \"q\" \\",
        "*", ""}) {
    const std::optional<std::string> word = QuotedForInterpreter(path);
    ASSERT_TRUE(word.has_value()) << path;
    // CommandArguments leaves out the interpreter's own name, so it is put in front here.
    Words arguments{"sh"};
    // The output path goes in unquoted, so the scratch path must hold no blanks or other
    // characters special to the shell.
    for (const std::string& argument : CommandArguments("printf %s " + *word + " > " + out)) {
      arguments.push_back(argument);
    }
    EXPECT_EQ(RunProgram(StandardInterpreter(), arguments, {}).status, 0) << path;
    std::ifstream given(out, std::ios::binary);
    // Since printf %s adds no newline and the file is read as binary, the bytes must match
    // exactly, even for the empty path.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(given), {}), path);
  }
  EXPECT_EQ(QuotedForInterpreter("it's"), "'it'\\''s'");
}

TEST(Interpreter, QuotesInSingleQuotesWithEachQuoteWrittenApart) {
  EXPECT_EQ(QuotedForInterpreter("/srv/fido/logs/FDLOG03.ZIP"), "'/srv/fido/logs/FDLOG03.ZIP'");
  // The quotes close after "it", an escaped quote follows, and they open again for "s".
  EXPECT_EQ(QuotedForInterpreter("it's"), "'it'\\''s'");
  EXPECT_EQ(QuotedForInterpreter("$(rm -rf x) `y` a b"), "'$(rm -rf x) `y` a b'");
  EXPECT_EQ(QuotedForInterpreter(""), "''");
}

TEST(ToolDirectoryCandidates, LooksAtTheInstalledPlaceBeforeTheBuildTree) {
  const std::vector<std::string> candidates = ToolDirectoryCandidates("/opt/kormel/bin");
  ASSERT_EQ(candidates.size(), 2u);
  // Holds only when the build sets KORMEL_LIBEXEC_RELATIVE to ../libexec/kormel; the ".." is left
  // in the path unresolved.
  EXPECT_EQ(candidates[0], "/opt/kormel/bin/../libexec/kormel");
  EXPECT_EQ(candidates[1], "/opt/kormel/bin/libexec/kormel");
}

}  // namespace
}  // namespace kormel::platform
