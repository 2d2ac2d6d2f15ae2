// POSIX implementation of running a program.
#include "platform/process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>

extern char** environ;

namespace kormel::platform {
namespace {

// The pointers borrow the strings' own storage, so `texts` must outlive the result and stay
// unchanged. The final null is how posix_spawn finds the end of argv and envp; an empty list gives
// just that null.
std::vector<char*> PointersTo(const std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 1);
  for (const std::string& text : texts) pointers.push_back(const_cast<char*>(text.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

// Keeps SIGINT and SIGQUIT away from this process while a command has the
// terminal: the user's Ctrl-C is meant for the command.
class InterruptsIgnored {
 public:
  InterruptsIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    // The earlier actions are kept, so the destructor restores what was set before rather than
    // assuming the default.
    sigaction(SIGINT, &ignore, &savedInterrupt_);
    sigaction(SIGQUIT, &ignore, &savedQuit_);
  }
  ~InterruptsIgnored() {
    sigaction(SIGINT, &savedInterrupt_, nullptr);
    sigaction(SIGQUIT, &savedQuit_, nullptr);
  }
  // A copy would restore the saved actions a second time, perhaps while another guard is still
  // meant to hold.
  InterruptsIgnored(const InterruptsIgnored&) = delete;
  InterruptsIgnored& operator=(const InterruptsIgnored&) = delete;

 private:
  struct sigaction savedInterrupt_ {};
  struct sigaction savedQuit_ {};
};

StartFault FaultOfStart(int err) {
  // EAGAIN is what a process limit gives, so it counts with lack of memory; any other code blames
  // the program.
  return err == ENOMEM || err == EAGAIN ? StartFault::noResources : StartFault::cannotStart;
}

ProgramEnd Run(const std::string& program, const std::vector<std::string>& arguments,
               const std::vector<std::string>& environment, const posix_spawn_file_actions_t* actions) {
  std::vector<char*> argv = PointersTo(arguments);
  std::vector<char*> envp = PointersTo(environment);

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // An ignored signal stays ignored across exec, so without this reset the child would inherit
  // SIG_IGN from the guard below and Ctrl-C would not end it.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGQUIT);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  // The signal mask is inherited too; an empty one keeps a signal blocked in this thread from
  // being blocked in the child.
  sigset_t noneBlocked;
  sigemptyset(&noneBlocked);
  posix_spawnattr_setsigmask(&attributes, &noneBlocked);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  ProgramEnd end;
  // Set before the spawn, so that a Ctrl-C right after the start cannot end this process, and held
  // through the wait until the function returns.
  InterruptsIgnored ignored;
  pid_t child = 0;
  const int err =
      posix_spawn(&child, program.c_str(), actions, &attributes, argv.data(), envp.data());
  posix_spawnattr_destroy(&attributes);
  // posix_spawn returns its error code instead of setting errno, hence `err` in both uses.
  if (err != 0) {
    end.fault = FaultOfStart(err);
    end.reason = std::strerror(err);
    return end;
  }
  int status = 0;
  // A signal handled here can interrupt the wait while the child still runs; only EINTR is tried
  // again.
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) {
      end.status = 255;  // lost track of the child: count it as a failed command
      return end;
    }
  }
  if (WIFEXITED(status)) {
    end.status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    // The shell's convention: a child ended by SIGKILL, signal 9, gives 137.
    end.status = 128 + WTERMSIG(status);
  }
  return end;
}

}  // namespace

ProgramEnd RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environment) {
  return Run(program, arguments, environment, nullptr);
}

ProgramEnd RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environment, int output) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The actions run in the child in the order they were added, so this process's own streams are
  // untouched. Standard error is not redirected.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, output, 1);
  ProgramEnd end = Run(program, arguments, environment, &actions);
  posix_spawn_file_actions_destroy(&actions);
  return end;
}

std::vector<std::string> EnvironmentEntries() {
  std::vector<std::string> entries;
  // `environ` itself may be null, for instance after clearenv, which gives an empty list.
  for (char** entry = environ; entry && *entry; ++entry) entries.emplace_back(*entry);
  return entries;
}

std::string ExecutableDirectory() {
  char buffer[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
  // readlink adds no NUL and cuts a long path silently, so a completely filled buffer may hold a
  // shortened path and counts as unknown.
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer) return {};
  std::string path(buffer, static_cast<std::size_t>(n));
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  // "/opt/kormel/kormel" becomes "/opt/kormel".
  path.resize(slash);
  return path;
}

std::string StandardSearchPath() {
  const std::size_t size = confstr(_CS_PATH, nullptr, 0);
  if (size == 0) return "/usr/bin:/bin";
  std::string path(size, '\0');
  confstr(_CS_PATH, path.data(), size);
  // confstr counts the closing NUL in its size: "/bin:/usr/bin" is reported as 14, and the string
  // is cut to 13.
  path.resize(size - 1);
  return path;
}

}  // namespace kormel::platform
