// Running one command through the command interpreter.
//
// The interpreter is the one COMSPEC names, or the host's own. Commands find the
// archivers kormel ships (PKZIP, LHA, ARJ) through a PATH that ends with
// kormel's own tool directory, so a sysop's program of the same name that
// stands earlier on PATH is the one that runs. They are told the run's date,
// which names the day's files, in KORMEL_RUN_DATE: an archiver that runs
// after midnight still weighs the day's entry against that day.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/run_date.h"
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
/// memory or processes. The cursor is shown while the command runs. The
/// command's environment is this process's, as CommandEnvironment and
/// WithRunDate make it for the run of `date`.
int RunCommand(std::string_view commandText, const std::vector<std::string>& arguments,
               const base::RunDate& date, platform::Console& screen);

/// The interpreter: the value of the first COMSPEC entry (its name compared
/// as the host compares environment names), or the host's standard one.
std::string InterpreterOf(const std::vector<std::string>& environment);

/// The environment for a command: `toolDirectory` appended to PATH (a missing
/// PATH stands for `standardPath`); unchanged when `toolDirectory` is empty.
std::vector<std::string> CommandEnvironment(std::vector<std::string> environment,
                                            const std::string& toolDirectory,
                                            const std::string& standardPath);

/// `environment` with KORMEL_RUN_DATE=yyyy-mm-dd of `date` as its last
/// entry, and no other entry of that name (as the host compares names).
std::vector<std::string> WithRunDate(std::vector<std::string> environment, const base::RunDate& date);

}  // namespace kormel::log
