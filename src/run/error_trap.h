// The error trap, the fatal report and the end of the run.
//
// A failure anywhere in the run reaches the trap once: it tells the user,
// records the failure in the error log and ends the run. A failure while the
// trap works, or while the run ends, is not trapped again; it gives the fatal
// report, a single line on standard output. Every run, good or failed, ends in
// EndRun, which closes every channel and gives exit status 0.
#pragma once

#include <string>
#include <string_view>

#include "base/failure.h"
#include "base/settings.h"
#include "platform/console.h"

namespace kormel::run {

/// The trap's state for the whole run.
struct TrapState {
  base::ErrorNumber currentError = 0;
};

/// The state of this run's trap.
TrapState& Trap();


/// Writes a line of its own on standard error. Where standard error is the
/// screen too, it comes after what the screen shows, from column 1.
void WriteAfterScreen(std::string_view line, platform::Console& screen);

/// Handles a failure that came while the trap was armed.
void TrapFailure(const base::Failure& failure, const base::RunSettings& settings,
                 platform::Console& screen);

/// Writes the fatal report for a failure inside the trap or the end of the run.
void WriteFatalReport(const base::Failure& failure, platform::Console& screen);

/// The text of the fatal report's line, without its line ends.
std::string FatalReportText(const base::Failure& failure);

/// Ends the run: closes every channel, asks for a key after a fatal report on
/// an interactive console, gives the terminal back. Gives the exit status, 0.
int EndRun(platform::Console& screen);

}  // namespace kormel::run
