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
  /// The exit status; 128 + the signal's number when a signal ended it.
  int status = 0;
  /// The host's words for why the program did not start.
  std::string reason;
};

/// Runs `program` (a path, not looked up on PATH) with `arguments` (the
/// first is its own name) in `environment` ("NAME=value" entries), and waits
/// for it. Meanwhile this process ignores SIGINT and SIGQUIT, as system(3)
/// does; the program gets the default handling of every signal.
ProgramEnd RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environment);

/// This process's environment entries, in their order.
std::vector<std::string> EnvironmentEntries();

/// The directory of this process's executable, without a final '/'; empty
/// when the host cannot tell.
std::string ExecutableDirectory();

/// The host's standard search path, for commands run without a PATH.
std::string StandardSearchPath();

}  // namespace kormel::platform
