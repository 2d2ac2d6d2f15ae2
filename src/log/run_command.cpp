/*
 * Runs one command through the command interpreter and gives back its exit status. RunCommand
 * takes a single snapshot of the environment, picks the interpreter from it, and passes a copy
 * through CommandEnvironment and then WithRunDate. These helpers work on lists they are given and
 * return new ones, so this process's own environment stays as it was.
 */
#include "log/run_command.h"

#include <optional>

#include "base/failure.h"
#include "files/run_date_variable.h"
#include "platform/file_system.h"
#include "platform/interpreter.h"
#include "platform/process.h"

namespace kormel::log {
namespace {

using base::RaiseError;
namespace error = base::error;

// The first candidate that is a directory; empty when there is none.
std::string ToolDirectory() {
  const std::string executableDirectory = platform::ExecutableDirectory();
  // Without the program's own directory there is nothing to derive candidates from; the empty
  // result makes CommandEnvironment leave PATH alone.
  if (executableDirectory.empty()) return {};
  for (const std::string& candidate : platform::ToolDirectoryCandidates(executableDirectory)) {
    platform::FileStatus status;
    if (platform::StatPath(candidate, status) == platform::HostFault::none && status.isDirectory) {
      return candidate;
    }
  }
  return {};
}

}  // namespace

std::string InterpreterOf(const std::vector<std::string>& environment) {
  const std::optional<std::size_t> entry =
      platform::FindEnvironmentEntry(environment, platform::kInterpreterVariable);
  if (!entry) return platform::StandardInterpreter();
  // The 1 skips the "=". An entry with nothing after it gives an empty interpreter name, not the
  // standard one: only a missing entry falls back.
  return environment[*entry].substr(platform::kInterpreterVariable.size() + 1);
}

std::vector<std::string> CommandEnvironment(std::vector<std::string> environment,
                                            const std::string& toolDirectory,
                                            const std::string& standardPath) {
  if (toolDirectory.empty()) return environment;
  const std::string_view name = platform::kSearchPathVariable;
  const char separator = platform::SearchPathSeparator();
  const std::optional<std::size_t> found = platform::FindEnvironmentEntry(environment, name);
  if (found) {
    std::string& entry = environment[*found];
    // "PATH=" is exactly name.size() + 1 long and gets no separator, since a leading one would
    // make an empty element, which POSIX reads as the current directory.
    if (entry.size() > name.size() + 1) entry += separator;
    entry += toolDirectory;
  } else {
    environment.push_back(std::string(name) + "=" + standardPath + separator + toolDirectory);
  }
  return environment;
}

std::vector<std::string> WithRunDate(std::vector<std::string> environment, const base::RunDate& date) {
  const std::string_view name = files::kRunDateVariable;
  // The search starts afresh after each erasure, because erasing shifts the later entries and
  // makes an index found earlier stale.
  while (const std::optional<std::size_t> found = platform::FindEnvironmentEntry(environment, name)) {
    environment.erase(environment.begin() + static_cast<std::ptrdiff_t>(*found));
  }
  environment.push_back(std::string(name) + "=" + files::RunDateValue(date));
  return environment;
}

void CheckCommandLength(std::string_view commandText) {
  if (commandText.size() > kMaxCommandLength) {
    RaiseError(error::kIllegalFunctionCall,
               {"cannot run", std::string(commandText),
                "Longer than " + std::to_string(kMaxCommandLength) + " characters"});
  }
}

int RunCommand(std::string_view commandText, const std::vector<std::string>& arguments,
               const base::RunDate& date, platform::Console& screen) {
  // This comes before anything visible happens, so a refused command neither shows the cursor nor
  // starts a program.
  CheckCommandLength(commandText);

  const std::vector<std::string> environment = platform::EnvironmentEntries();
  const std::string interpreter = InterpreterOf(environment);
  // By convention argv[0] is the program's own name; the caller's arguments follow it.
  std::vector<std::string> argv{interpreter};
  argv.insert(argv.end(), arguments.begin(), arguments.end());

  screen.ShowCursor();
  const platform::ProgramEnd end = platform::RunProgram(
      interpreter, argv,
      WithRunDate(CommandEnvironment(environment, ToolDirectory(), platform::StandardSearchPath()),
                  date));
  // A fault means that the interpreter never started, so there is no exit status to give. A
  // command that ran and failed is no error here: its status goes to the caller.
  if (end.fault != platform::StartFault::none) {
    RaiseError(end.fault == platform::StartFault::noResources ? error::kOutOfMemory
                                                              : error::kIllegalFunctionCall,
               {"cannot start the command interpreter", interpreter, end.reason});
  }
  return end.status;
}

}  // namespace kormel::log
