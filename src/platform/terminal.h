// The process's standard streams as the console and the keyboard.
#pragma once

#include "platform/console.h"

namespace kormel::platform {

/// Standard output as the console's sink. It counts as a terminal, one that
/// gets colours and cursor codes, only when it is one and neither NO_COLOR
/// (set and not empty) nor TERM=dumb asks for plain text.
class StandardOutput final : public ConsoleSink {
 public:
  StandardOutput();
  void Write(std::string_view bytes) override;
  bool IsTerminal() const override { return terminal_; }

 private:
  bool terminal_;
};

/// The console of the run, writing to standard output.
Console& Screen();

/// On SIGINT, SIGTERM and SIGHUP, gives the terminal its cursor and colours
/// back before the program dies of the signal. A screen that nobody reads any
/// more (SIGPIPE) does not end the run.
void InstallInterruptHandlers();

/// True when both standard input and standard output are terminals, and a
/// person can see them: on Windows, not a console of a window station that
/// nobody sees (a service, a task run while nobody is logged on).
bool InteractiveConsole();

/// Opens /dev/null on whichever of the standard streams the program was
/// started without, so that no file the run opens takes the place of one,
/// to receive a screen line or a failure's line as if it were the stream.
void OpenMissingStandardStreams();

/// True when standard error goes where the screen goes: the same file,
/// pipe or terminal as standard output.
bool StandardErrorIsScreen();

/// Writes the bytes to standard error. One that is closed, full or gone
/// takes nothing, and that is all.
void WriteStandardError(std::string_view bytes);

/// Writes text to standard output as it stands, outside the console: for
/// an answer that is no run's screen. Lines end in "\n", given as the host's.
void WriteStandardOutput(std::string_view text);

/// Waits `milliseconds`, throws away the keys typed so far, then reads one key
/// without echo, the terminal's modes restored afterwards.
void WaitForKey(int milliseconds);

}  // namespace kormel::platform
