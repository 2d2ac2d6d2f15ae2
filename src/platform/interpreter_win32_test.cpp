/*
 * Checks how a command line is handed to cmd.exe, partly by comparing strings and partly by
 * running the real interpreter. The run tests take the path from StandardInterpreter, put it first
 * in the argument list, append what CommandArguments or BatchArguments gives, and pass the whole
 * to RunProgram. They then judge the run by its exit status and by the bytes it left in a scratch
 * directory. They therefore need a Windows host where cmd.exe can start and files can be written.
 */
#include "platform/interpreter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/file_system.h"
#include "platform/process.h"
#include "test_support.h"

namespace kormel::platform {
namespace {

namespace fs = std::filesystem;
using Words = std::vector<std::string>;

std::string Contents(const fs::path& path) {
  // Binary mode keeps the CR of each line end, which the tests compare as "\r\n".
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs `commandText` through cmd.exe as kormel does; gives the exit status.
int RunThroughCmd(const std::string& commandText, const Words& environment) {
  // The first argument is the program's own name, which RunProgram puts in double quotes; the rest
  // reach cmd.exe as they stand.
  Words arguments{StandardInterpreter()};
  for (const std::string& argument : CommandArguments(commandText)) arguments.push_back(argument);
  return RunProgram(StandardInterpreter(), arguments, environment).status;
}

TEST(Interpreter, FindsEnvironmentNamesWithoutRegardToCase) {
  const Words environment{"=C:=C:\\FIDO", "ComSpecX=no", "ComSpec=C:\\cmd.exe", "Path=C:\\BIN",
                          "COMSPEC=second"};
  // "ComSpecX" at 1 only begins with the name and must not match. The entries at 2 and 4 both
  // match when case is ignored, and the first is expected.
  EXPECT_EQ(FindEnvironmentEntry(environment, kInterpreterVariable), 2u);
  EXPECT_EQ(FindEnvironmentEntry(environment, kSearchPathVariable), 3u);
  // The drive entry's name is "=C:" with its leading '=', so a search for "C:" finds nothing.
  EXPECT_EQ(FindEnvironmentEntry(environment, "C:"), std::nullopt);
  EXPECT_EQ(SearchPathSeparator(), ';');
}

TEST(Interpreter, IsCmdExeOfTheSystemDirectoryGivenTheCommandAfterSlashC) {
  FileStatus status;
  EXPECT_EQ(StatPath(StandardInterpreter(), status), HostFault::none) << StandardInterpreter();
  EXPECT_TRUE(status.isRegular);
  EXPECT_EQ(CommandArguments("PKZIP \"a.zip\" \"b\""), (Words{"/C", "PKZIP \"a.zip\" \"b\""}));
  EXPECT_EQ(BatchArguments("month.bat", "MONTH.BAT"), (Words{"/C", "month.bat"}));
  EXPECT_EQ(RunThroughCmd("exit 3", EnvironmentEntries()), 3);
}

TEST(Interpreter, RefusesPercentAndQuotesAndDoubleQuotesAnyOtherName) {
  EXPECT_EQ(QuotedForInterpreter("C:\\LOGS\\FDLOG03.ZIP"), "\"C:\\LOGS\\FDLOG03.ZIP\"");
  // cmd.exe expands %NAME% even between double quotes, and a double quote would end the quoting
  // early, so neither can be carried by quoting alone.
  for (const char* path : {"C:\\100%\\FDLOG.076", "C:\\%PATH%", "C:\\a\"b", "\""}) {
    EXPECT_EQ(QuotedForInterpreter(path), std::nullopt) << path;
  }
}

TEST(Interpreter, CmdExeTakesAQuotedNameAsItStands) {
  test_support::ScratchDirectory scratch("cmd-quoting");
  // What cmd.exe reads outside quotes: & | < > ^ ( ) and blanks, ; , = as separators.
  const fs::path directory = scratch.path() / "a&b ^(c)!;,=' d";
  fs::create_directory(directory);
  const fs::path from = directory / "FDLOG.076";
  std::ofstream(from, std::ios::binary) << "line\r\n";
  const fs::path to = scratch.path() / "copied";
  const std::string command = "copy /b " + *QuotedForInterpreter(from.string()) + " " +
                              *QuotedForInterpreter(to.string()) + " >nul";
  EXPECT_EQ(RunThroughCmd(command, EnvironmentEntries()), 0) << command;
  EXPECT_EQ(Contents(to), "line\r\n");
}

TEST(Interpreter, CmdExeFindsTheMaintenanceBatchInTheCurrentDirectory) {
  // The current directory belongs to the whole process. It is put back before the checks and
  // before the scratch directory goes, as Windows does not remove a directory that a process
  // stands in.
  const fs::path saved = fs::current_path();
  test_support::ScratchDirectory scratch("batch");
  std::ofstream(scratch.path() / "MONTH.BAT", std::ios::binary)
      << "@echo off\r\necho ran> ran.txt\r\n";
  fs::current_path(scratch.path());
  Words arguments{StandardInterpreter()};
  for (const std::string& argument : BatchArguments("month.bat", "MONTH.BAT")) {
    arguments.push_back(argument);
  }
  const int status = RunProgram(StandardInterpreter(), arguments, EnvironmentEntries()).status;
  fs::current_path(saved);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(Contents(scratch.path() / "ran.txt"), "ran\r\n");
}

TEST(Interpreter, TheCommandGetsTheEnvironmentItIsGiven) {
  test_support::ScratchDirectory scratch("environment");
  const fs::path out = scratch.path() / "seen.txt";
  Words environment = EnvironmentEntries();
  environment.push_back("KORMEL_SEEN=given");
  // No blank stands before '>', because echo would write it to the file and the comparison below
  // would fail.
  const std::string command = "echo %KORMEL_SEEN%> " + *QuotedForInterpreter(out.string());
  EXPECT_EQ(RunThroughCmd(command, environment), 0);
  EXPECT_EQ(Contents(out), "given\r\n");
}

}  // namespace
}  // namespace kormel::platform
