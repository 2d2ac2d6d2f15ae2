// Running one command through the command interpreter.
//
// The interpreter is the one COMSPEC names, or the host's own. Commands find the
// archivers kormel ships (PKZIP, LHA, ARJ) through a PATH that ends with
// kormel's own tool directory, so a sysop's program of the same name that
// stands earlier on PATH is the one that runs.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"

namespace kormel::log {

/// The longest command the interpreter is given, counted in the command text
/// as kormel builds it from the configuration.
inline constexpr std::size_t kMaxCommandLength = 124;

/// Raises 5 for a command text over 124 characters.
void CheckCommandLength(std::string_view commandText);

/// Runs the interpreter with `arguments` after its name (what
/// platform::CommandArguments or platform::BatchArguments give) and waits for
/// it; gives its exit status. `commandText` is the command as kormel built
/// it: over 124 characters it raises 5 and nothing runs. An interpreter that cannot start raises 5, or 7 for want of
/// memory or processes. The cursor is shown while the command runs.
int RunCommand(std::string_view commandText, const std::vector<std::string>& arguments,
               platform::Console& screen);

/// The interpreter: the value of the first COMSPEC entry (its name compared
/// as the host compares environment names), or the host's standard one.
std::string InterpreterOf(const std::vector<std::string>& environment);

/// The environment for a command: `toolDirectory` appended to PATH (a missing
/// PATH stands for `standardPath`); unchanged when `toolDirectory` is empty.
std::vector<std::string> CommandEnvironment(std::vector<std::string> environment,
                                            const std::string& toolDirectory,
                                            const std::string& standardPath);

}  // namespace kormel::log
