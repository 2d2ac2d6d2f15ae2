#include "log/run_command.h"

#include "platform/file_system.h"
#include "platform/process.h"
#include "run/failure.h"

namespace kormel::log {
namespace {

using run::RaiseError;
namespace error = run::error;

constexpr std::string_view kInterpreterEntry = "COMSPEC=";
constexpr std::string_view kPathEntry = "PATH=";
constexpr const char* kStandardInterpreter = "/bin/sh";

bool BeginsWith(std::string_view text, std::string_view head) {
  return text.substr(0, head.size()) == head;
}

// The first candidate that is a directory; empty when there is none.
std::string ToolDirectory() {
  const std::string executableDirectory = platform::ExecutableDirectory();
  if (executableDirectory.empty()) return {};
  for (const std::string& candidate : ToolDirectoryCandidates(executableDirectory)) {
    platform::FileStatus status;
    if (platform::StatPath(candidate, status) == platform::HostFault::none && status.isDirectory) {
      return candidate;
    }
  }
  return {};
}

}  // namespace

std::string InterpreterOf(const std::vector<std::string>& environment) {
  for (const std::string& entry : environment) {
    if (BeginsWith(entry, kInterpreterEntry)) return entry.substr(kInterpreterEntry.size());
  }
  return kStandardInterpreter;
}

std::vector<std::string> CommandEnvironment(std::vector<std::string> environment,
                                            const std::string& toolDirectory,
                                            const std::string& standardPath) {
  if (toolDirectory.empty()) return environment;
  for (std::string& entry : environment) {
    if (!BeginsWith(entry, kPathEntry)) continue;
    if (entry.size() > kPathEntry.size()) entry += ':';
    entry += toolDirectory;
    return environment;
  }
  environment.push_back(std::string(kPathEntry) + standardPath + ":" + toolDirectory);
  return environment;
}

std::vector<std::string> ToolDirectoryCandidates(const std::string& executableDirectory) {
  return {executableDirectory + "/" KORMEL_LIBEXEC_RELATIVE,
          executableDirectory + "/libexec/kormel"};
}

void CheckCommandLength(std::string_view commandText) {
  if (commandText.size() > kMaxCommandLength) {
    RaiseError(error::kIllegalFunctionCall,
               {"cannot run", std::string(commandText),
                "Longer than " + std::to_string(kMaxCommandLength) + " characters"});
  }
}

int RunCommand(std::string_view commandText, const std::vector<std::string>& arguments,
               platform::Console& screen) {
  CheckCommandLength(commandText);

  const std::vector<std::string> environment = platform::EnvironmentEntries();
  const std::string interpreter = InterpreterOf(environment);
  std::vector<std::string> argv{interpreter};
  argv.insert(argv.end(), arguments.begin(), arguments.end());

  screen.ShowCursor();
  const platform::ProgramEnd end = platform::RunProgram(
      interpreter, argv,
      CommandEnvironment(environment, ToolDirectory(), platform::StandardSearchPath()));
  if (end.fault != platform::StartFault::none) {
    RaiseError(end.fault == platform::StartFault::noResources ? error::kOutOfMemory
                                                              : error::kIllegalFunctionCall,
               {"cannot start the command interpreter", interpreter, end.reason});
  }
  return end.status;
}

}  // namespace kormel::log
