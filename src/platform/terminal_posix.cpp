// POSIX implementation of the console's stream, the signal handlers that
// keep the terminal usable, and the key prompt.
#include "platform/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace kormel::platform {
namespace {

volatile std::sig_atomic_t terminalTouched = 0;
// The keyboard's modes while the key prompt has them changed, so that a
// signal that ends the program then still leaves the terminal as it was.
struct termios keyboardModes;
volatile std::sig_atomic_t keyboardChanged = 0;

void RestoreAndDie(int signal) {
  if (keyboardChanged) tcsetattr(STDIN_FILENO, TCSANOW, &keyboardModes);
  if (terminalTouched) {
    static const char kReset[] = "\x1b[?25h\x1b[0m";
    ssize_t ignored = write(STDOUT_FILENO, kReset, sizeof kReset - 1);
    (void)ignored;
  }
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// The reader of standard output went away (cron's mailer, a pager, a pipe
// to head): the run still has its files to write, so a screen write just
// fails. A handler, not SIG_IGN: an ignored signal would stay ignored in the
// commands the run starts, and those should die of a broken pipe as usual.
void IgnoreBrokenScreen(int) {}

// The conventions for plain text on a terminal: NO_COLOR set to anything
// but nothing, or a terminal that says it is dumb.
bool PlainTextAsked() {
  const char* noColour = std::getenv("NO_COLOR");
  const char* term = std::getenv("TERM");
  return (noColour && *noColour) || (term && std::strcmp(term, "dumb") == 0);
}

// Writes all of the bytes to `fd`; a stream that takes no more (closed,
// full, its reader gone) is left at that.
void WriteAllTo(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

StandardOutput::StandardOutput()
    : terminal_(isatty(STDOUT_FILENO) == 1 && !PlainTextAsked()) {}

void StandardOutput::Write(std::string_view bytes) {
  if (terminal_) terminalTouched = 1;
  WriteAllTo(STDOUT_FILENO, bytes);  // a closed or full screen cannot fail the run
}

Console& Screen() {
  static StandardOutput output;
  static Console console(output);
  return console;
}

void InstallInterruptHandlers() {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction action {};
    action.sa_handler = RestoreAndDie;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
  }
  struct sigaction broken {};
  broken.sa_handler = IgnoreBrokenScreen;
  broken.sa_flags = SA_RESTART;
  sigemptyset(&broken.sa_mask);
  sigaction(SIGPIPE, &broken, nullptr);
}

bool InteractiveConsole() { return isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1; }

void OpenMissingStandardStreams() {
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor is the missing one.
    const int opened = open("/dev/null", O_RDWR);
    if (opened >= 0 && opened != fd) close(opened);
  }
}

bool StandardErrorIsScreen() {
  struct stat out, err;
  if (fstat(STDOUT_FILENO, &out) != 0 || fstat(STDERR_FILENO, &err) != 0) return false;
  if (out.st_dev == err.st_dev && out.st_ino == err.st_ino) return true;
  // One terminal reached through two device nodes has one device number.
  return isatty(STDOUT_FILENO) == 1 && isatty(STDERR_FILENO) == 1 && out.st_rdev == err.st_rdev;
}

void WriteStandardError(std::string_view bytes) { WriteAllTo(STDERR_FILENO, bytes); }

void WriteStandardOutput(std::string_view text) { WriteAllTo(STDOUT_FILENO, text); }

void WaitForKey(int milliseconds) {
  struct termios saved;
  const bool modes = tcgetattr(STDIN_FILENO, &saved) == 0;
  if (modes) {
    // Echo goes off before the pause, so that keys typed in it do not show
    // either; they are thrown away after it.
    keyboardModes = saved;
    keyboardChanged = 1;
    struct termios raw = saved;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  }
  poll(nullptr, 0, milliseconds);
  if (modes) {
    tcflush(STDIN_FILENO, TCIFLUSH);
    char key;
    while (read(STDIN_FILENO, &key, 1) < 0 && errno == EINTR) {
    }
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    keyboardChanged = 0;
  }
}

}  // namespace kormel::platform
