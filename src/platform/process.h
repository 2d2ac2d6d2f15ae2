// Starting a program and waiting for it, and what the process knows of
// itself: its environment and where its executable lies.
#pragma once

#include <string>
#include <vector>

namespace kormel::platform {

/// Why a program did not start.
enum class StartFault {
  none,
  cannotStart,  ///< missing, not executable, not a program
  noResources,  ///< no memory or no process slot left
};

/// How a run of a program ended.
struct ProgramEnd {
  StartFault fault = StartFault::none;
  /// The program's exit status: 0 when it succeeded, anything else when it
  /// did not. The host says what the other values mean (on POSIX 128 + the
  /// signal's number when a signal ended it; on Windows the exit code, one
  /// of 2^31 or more negative here).
  int status = 0;
  /// The host's words for why the program did not start.
  std::string reason;
};

/// Runs `program` (a path, not looked up on the search path) with
/// `arguments` (the first is its own name) in `environment` ("NAME=value"
/// entries), and waits for it. The program gets the user's interrupt
/// (Ctrl-C) while this process ignores it (on POSIX SIGINT and SIGQUIT are
/// ignored, as system(3) does, and the program gets the default handling of
/// every signal; on Windows a console control handler takes Ctrl-C and
/// Ctrl-Break).
///
/// A Windows program is given one command line, which it parses itself:
/// there the command line is the first argument in double quotes followed by
/// the others as they stand, one blank between each, so that a caller can
/// write them in the form the program reads (cmd.exe's /C and a command
/// line, quoted for cmd.exe).
ProgramEnd RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environment);

/// The same, with the program's standard output going to `output`, a
/// handle of the file primitives open for writing, and its standard input
/// from no file at all: for a reader whose listing is read afterwards.
ProgramEnd RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environment, int output);

/// This process's environment entries, in their order.
std::vector<std::string> EnvironmentEntries();

/// The directory of this process's executable, without a final separator;
/// empty when the host cannot tell.
std::string ExecutableDirectory();

/// The host's standard search path, for commands run without a PATH.
std::string StandardSearchPath();

}  // namespace kormel::platform
