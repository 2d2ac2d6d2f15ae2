/*
 * Checks the pure environment helpers on hand-made lists, then RunCommand with real shells. The
 * second group goes through RunCommandTest, which fixes the run's date and records what the screen
 * is sent. Shell commands report what they saw through their exit status, so most checks come down
 * to one number. The tests expect a POSIX host with /bin/sh and /bin/bash.
 */
#include "log/run_command.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "base/failure.h"
#include "platform/interpreter.h"
#include "platform/test_host.h"
#include "test_support.h"

namespace kormel::log {
namespace {

namespace fs = std::filesystem;

// Keeps everything the console writes in one string, so that a test can look for the order of text
// and escape sequences across several calls.
class RecordingSink final : public platform::ConsoleSink {
 public:
  void Write(std::string_view bytes) override { bytes_ += bytes; }
  bool IsTerminal() const override { return true; }
  std::string bytes_;
};

using test_support::ErrorOf;

TEST(InterpreterOf, TakesTheFirstEntryThatBeginsExactlyWithComspec) {
  EXPECT_EQ(InterpreterOf({"HOME=/root", "PATH=/bin"}), "/bin/sh");
  EXPECT_EQ(InterpreterOf({"COMSPEC=/bin/bash", "COMSPEC=/bin/dash"}), "/bin/bash");
  // None of these names is COMSPEC itself: one differs in case, one has a letter in front, and one
  // has a space before the "=".
  EXPECT_EQ(InterpreterOf({"comspec=/bin/bash", "XCOMSPEC=/x", "COMSPEC =/y"}), "/bin/sh");
  EXPECT_EQ(InterpreterOf({"COMSPEC="}), "");
}

TEST(CommandEnvironment, AppendsTheToolDirectoryToPath) {
  using Env = std::vector<std::string>;
  // Only the first PATH entry is extended; the second stays as it was.
  EXPECT_EQ(CommandEnvironment({"A=1", "PATH=/usr/bin:/bin", "PATH=/second"}, "/k/libexec", "/std"),
            (Env{"A=1", "PATH=/usr/bin:/bin:/k/libexec", "PATH=/second"}));
  EXPECT_EQ(CommandEnvironment({"A=1"}, "/k/libexec", "/usr/bin:/bin"),
            (Env{"A=1", "PATH=/usr/bin:/bin:/k/libexec"}));
  // An empty PATH becomes the tool directory alone, without a leading colon, and "/std" is not
  // used because the entry exists.
  EXPECT_EQ(CommandEnvironment({"PATH="}, "/k/libexec", "/std"), (Env{"PATH=/k/libexec"}));
  EXPECT_EQ(CommandEnvironment({"PATH=/bin"}, "", "/std"), (Env{"PATH=/bin"}));
}

TEST(WithRunDate, PutsTheRunsDateLastInPlaceOfAnyInherited) {
  using Env = std::vector<std::string>;
  const base::RunDate date = base::RunDateFromText("03-01-2024");
  EXPECT_EQ(WithRunDate({"A=1", "PATH=/bin"}, date), (Env{"A=1", "PATH=/bin", "KORMEL_RUN_DATE=2024-03-01"}));
  // Both inherited entries go, the empty one at the end included, so that a command cannot pick up
  // an old date whichever entry it reads first.
  EXPECT_EQ(WithRunDate({"KORMEL_RUN_DATE=1996-03-16", "A=1", "KORMEL_RUN_DATE="}, date),
            (Env{"A=1", "KORMEL_RUN_DATE=2024-03-01"}));
  // POSIX names differ by case.
  EXPECT_EQ(WithRunDate({"kormel_run_date=x"}, date), (Env{"kormel_run_date=x", "KORMEL_RUN_DATE=2024-03-01"}));
}

class RunCommandTest : public ::testing::Test {
 protected:
  // Gives the same line twice: as the text whose length is checked, and split into the
  // interpreter's arguments.
  int Run(const std::string& line) {
    return RunCommand(line, platform::CommandArguments(line), date_, screen_);
  }

  base::RunDate date_ = base::RunDateFromText("12-31-1999");

  test_support::ScratchDirectory scratch_{"run-command"};
  // This refers into scratch_, and screen_ below is built on sink_. Members are initialised in the
  // order they are declared, so each must stay after the one it uses.
  const fs::path& dir_ = scratch_.path();
  RecordingSink sink_;
  platform::Console screen_{sink_};
};

TEST_F(RunCommandTest, GivesTheCommandsExitStatusAndShowsTheCursor) {
  screen_.Write("Working...");
  EXPECT_EQ(Run("exit 0"), 0);
  EXPECT_EQ(Run("exit 3"), 3);
  screen_.Write("Done!");
  // Shown for each command, in the colour in force (unknown after a command);
  // hidden again, in kormel's colour, by the next piece.
  EXPECT_NE(sink_.bytes_.find("Working...\x1b[?25h\x1b[37m\x1b[?25h\x1b[?25l\x1b[37mDone!"),
            std::string::npos)
      << sink_.bytes_;
}

TEST_F(RunCommandTest, RefusesACommandOver124CharactersWithoutRunningIt) {
  const fs::path marker = dir_ / "ran";
  // The "#" makes the shell take the padding that follows as a comment, so the command can be
  // stretched to a chosen length and still only touch the marker.
  const std::string touch = "touch '" + marker.string() + "' #";
  const std::string exact = touch + std::string(kMaxCommandLength - touch.size(), 'x');
  // One character over, 125 in all, must raise; the missing marker then proves that nothing ran.
  // The 124 characters of `exact` must run.
  EXPECT_EQ(ErrorOf([&] { Run(exact + "x"); }), base::error::kIllegalFunctionCall);
  EXPECT_FALSE(fs::exists(marker));
  EXPECT_EQ(Run(exact), 0);
  EXPECT_TRUE(fs::exists(marker));
}

TEST_F(RunCommandTest, AnInterpreterThatCannotStartRaises5) {
  platform::EnvironmentOverride missing(platform::kInterpreterVariable, (dir_ / "no-such-shell").c_str());
  EXPECT_EQ(ErrorOf([&] { Run("exit 0"); }), base::error::kIllegalFunctionCall);
  const fs::path text = dir_ / "not-a-program";
  { std::FILE* f = std::fopen(text.c_str(), "w"); std::fputs("no program\n", f); std::fclose(f); }
  // With execute permission given, the start has to fail on the file's content and not on its
  // mode, which is a different case from the missing shell above.
  fs::permissions(text, fs::perms::owner_all);
  platform::EnvironmentOverride notProgram(platform::kInterpreterVariable, text.c_str());
  EXPECT_EQ(ErrorOf([&] { Run("exit 0"); }), base::error::kIllegalFunctionCall);
}

TEST_F(RunCommandTest, TheInterpreterComesFromComspec) {
  platform::EnvironmentOverride bash(platform::kInterpreterVariable, "/bin/bash");
  // Bash sets BASH_VERSION itself, so the test command gives 0 only if bash is what ran it.
  EXPECT_EQ(Run("[ -n \"$BASH_VERSION\" ]"), 0);
}

TEST_F(RunCommandTest, InterruptsReachTheCommandButNotKormel) {
  // The command dies of its own SIGINT, with the default handling...
  EXPECT_EQ(Run("kill -INT $$; sleep 1; exit 0"), 128 + 2);
  // ...while one sent to kormel, its parent, is ignored as long as it runs.
  EXPECT_EQ(Run("kill -INT $PPID; kill -QUIT $PPID; exit 4"), 4);
}

TEST_F(RunCommandTest, CommandsAreToldTheRunsDate) {
  // The inherited date differs from the run's, so the command sees 1999-12-31 only if the old
  // entry was replaced.
  platform::EnvironmentOverride inherited("KORMEL_RUN_DATE", "2000-01-01");
  EXPECT_EQ(Run("[ \"$KORMEL_RUN_DATE\" = 1999-12-31 ]"), 0);
}

TEST_F(RunCommandTest, CommandsFindKormelsArchiversAtTheEndOfPath) {
  // Status 9 tells a PATH that does not end in the tool directory from a PKZIP that was not found.
  // The pattern also wants a colon before that directory, so the earlier places must still be
  // there.
  EXPECT_EQ(Run("case $PATH in *:*/libexec/kormel) ;; *) exit 9;; esac;"
                " command -v PKZIP >/dev/null"),
            0);
}

}  // namespace
}  // namespace kormel::log
