// The process's standard streams as the console and the keyboard.
#pragma once

#include "platform/console.h"

namespace kormel::platform {

/// Standard output as the console's sink.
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

/// True when both standard input and standard output are terminals.
bool InteractiveConsole();

/// Waits `milliseconds`, throws away the keys typed so far, then reads one key
/// without echo, the terminal's modes restored afterwards.
void WaitForKey(int milliseconds);

}  // namespace kormel::platform
