#include "run/error_trap.h"

#include <cstdio>

#include "base/text.h"
#include "files/channels.h"
#include "platform/terminal.h"
#include "run/error_log.h"

namespace kormel::run {
namespace {

// The short pause before the key prompt, so that a key still held from the
// run is not taken for the answer.
constexpr int kPromptPauseMs = 500;

// Names the failure on standard error, which cron mails and the journal
// keeps, in one line of its own, after what the screen shows of it.
void NameFailure(const base::Failure& failure, platform::Console& screen) {
  WriteAfterScreen(base::FailureLine(failure) + "\n", screen);
}

}  // namespace

void WriteAfterScreen(std::string_view line, platform::Console& screen) {
  if (screen.column() != 0 && platform::StandardErrorIsScreen()) screen.EndLine();
  platform::WriteStandardError(line);
}

TrapState& Trap() {
  static TrapState state;
  return state;
}

std::string FatalReportText(const base::Failure& failure) {
  char address[16];
  std::snprintf(address, sizeof address, "%04X:%04X", (failure.place() >> 16) & 0xFFFFu,
                failure.place() & 0xFFFFu);
  std::string text(base::ErrorText(failure.number()));
  text += " in ";
  text += "line ";
  text += "No line number in ";
  text += "module ";
  text += "KORMEL  ";
  text += " at address ";
  text += address;
  return text;
}

void WriteFatalReport(const base::Failure& failure, platform::Console& screen) {
  Trap().currentError = failure.number();
  screen.WriteLineRaw("\r\n" + FatalReportText(failure) + "\r\n");
  NameFailure(failure, screen);
}

void TrapFailure(const base::Failure& failure, const base::RunSettings& settings,
                 platform::Console& screen) {
  TrapState& trap = Trap();
  trap.currentError = failure.number();
  try {
    for (int i = 0; i < 3; ++i) screen.EndLine();
    if (trap.currentError == base::error::kFileNotFound) {
      screen.Write("File KORMEL");
      screen.Write(settings.selector);
      screen.Write(".CFG not found in specified directory!");
      screen.EndLine();
      NameFailure(failure, screen);
      AppendErrorLogRecord("File KORMEL" + settings.selector + ".CFG not found in specified directoy",
                           "Error number -" + base::NumberText(base::error::kFileNotFound));
    } else if (trap.currentError != base::error::kPathNotFound) {
      screen.Write(" An unknown error occurred.  Ending abnormally and cleanly!");
      screen.EndLine();
      NameFailure(failure, screen);
      AppendErrorLogRecord("Unknow error, ending abnormally and cleanly",
                           "Error number -" + base::NumberText(trap.currentError));
    } else {
      NameFailure(failure, screen);
    }
    trap.currentError = 0;
  } catch (const base::Failure& inner) {
    WriteFatalReport(inner, screen);
  }
}

int EndRun(platform::Console& screen) {
  for (;;) {
    try {
      if (!files::CloseNextOpen()) break;
    } catch (const base::Failure& failure) {
      // The channel is closed all the same; the others still are closed.
      WriteFatalReport(failure, screen);
    }
  }
  if (Trap().currentError != 0 && platform::InteractiveConsole()) {
    screen.WriteLineRaw("\r\nHit any key to return to system");
    platform::WaitForKey(kPromptPauseMs);
    screen.WriteLineRaw("\r\n");
  }
  screen.GiveBack();
  return 0;
}

}  // namespace kormel::run
