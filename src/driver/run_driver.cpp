/*
 * Carries out one run from command tail to exit status. RunOnce answers an option at once or hands
 * over to RunSteps, which settles the options, shows them, splits the log and archives. The steps
 * share one RunSettings, filled as they go, so their order matters. A failure thrown by a step
 * skips the remaining ones and is reported in RunOnce, after which the line-end hint and EndRun
 * still follow.
 */
#include "driver/run_driver.h"

#include <new>

#include "base/failure.h"
#include "base/output_names.h"
#include "base/run_date.h"
#include "base/settings.h"
#include "driver/command_options.h"
#include "log/archive_step.h"
#include "log/line_ends.h"
#include "log/log_splitter.h"
#include "platform/terminal.h"
#include "run/command_line.h"
#include "run/configuration.h"
#include "run/error_trap.h"
#include "run/interpret_settings.h"

namespace kormel::driver {
namespace {

using base::ArchivePeriod;
using base::kYes;
using base::RunDate;
using base::RunSettings;
using platform::Console;

void WriteTitle(Console& screen) {
  screen.Write("KORMEL " KORMEL_VERSION_TEXT "  -  FroDo/IM log analyzer,");
  screen.Write("  by the kormel developers");
  screen.EndLine();
  screen.EndLine();
  screen.Write("Day copies, error and transfer lines, archives - once a day, unattended");
  screen.EndLine();
}

void WriteSummary(const RunSettings& settings, const RunDate& date, Console& screen) {
  screen.SetColour(Console::kLightBlue);
  screen.EndLine();
  // A one-character selector is shown inside the file name: selector 2 gives "KORMEL2.CFG
  // selected".
  if (settings.commandLength == 1) {
    screen.Write("Multiple configuration option is active KORMEL");
    screen.Write(settings.selector);
    screen.Write(".CFG selected");
    screen.EndLine();
  }
  screen.EndLine();
  screen.Write("Copying ");
  screen.Write(settings.mailerLog());
  screen.Write(" to ");
  screen.Write(settings.destination());
  // Put together here piece by piece, not by DayCopyName, so a change to that name has to be made
  // in both places.
  screen.Write(base::kDayCopyStem);
  screen.Write(date.dayNumber);
  screen.EndLine();
  if (settings.fatalErrors == kYes) {
    screen.Write("Writing Fatal Errors to            --> ");
    screen.Write(settings.destination());
    screen.Write(base::kFatalErrorsLeaf);
    screen.EndLine();
  }
  if (settings.transmissionHistory == kYes) {
    screen.Write("Writing Transmission history to    --> ");
    screen.Write(settings.destination());
    screen.Write(base::kTransmissionHistoryStem);
    screen.Write(date.dayNumber);
    screen.EndLine();
  }
  // The test is needed because ArchivePeriodText gives the month even when no archive is wanted.
  if (settings.archivePeriod != ArchivePeriod::none) {
    screen.Write("Compressing FDLOG.");
    // The source is named by day even for a monthly archive: on 05-31-1997 FDLOG.151 goes into an
    // archive whose name starts with FDLOG05.
    screen.Write(date.dayNumber);
    screen.Write(" to           --> ");
    screen.Write(settings.destination());
    screen.Write(
        base::ArchiveLeaf(base::ArchivePeriodText(settings, date), settings.archiveExtension));
    screen.EndLine();
  }
  screen.Write(" ");
  screen.EndLine();
}

// Everything the run does between arming the trap and ending; a failure
// leaves the rest to the trap.
void RunSteps(RunSettings& settings, std::string_view commandTail, log::LineEndsSeen& lineEnds,
              Console& screen) {
  WriteTitle(screen);
  screen.SetColour(Console::kLightGrey);
  for (int i = 0; i < 3; ++i) screen.EndLine();
  screen.Write("Options Selected :");
  screen.EndLine();

  run::CheckCommandLine(settings, commandTail, screen);
  // Taken once and passed on, so that a run crossing midnight uses one day number for its files.
  const RunDate date = base::ComputeRunDate();
  run::ReadConfiguration(settings);
  // Stands after the reading, so a configuration failure is raised even for a rejected command
  // line. Leaving here shows no summary and no "Done!", but RunOnce still ends the run in the
  // usual way.
  if (settings.commandLineRejected == kYes) return;
  run::InterpretSettings(settings);
  WriteSummary(settings, date, screen);

  screen.SetColour(Console::kBrightWhite);
  screen.Write("Working...");
  // The outcome of the split is an input of the archive step, so the two cannot change places.
  const log::SplitOutcome split = log::SplitLog(settings, date, lineEnds);
  screen.SetColour(Console::kLightGrey);
  log::ArchiveAndMaintain(settings, date, split, screen);
  screen.SetColour(Console::kBrightWhite);
  screen.Write("Done!");
  screen.EndLine();
  screen.SetColour(Console::kLightGrey);
}

}  // namespace

int RunOnce(std::string_view commandTail, Console& screen) {
  // Comes before anything is written to the screen. The answer goes to standard output, and EndRun
  // is not called on this path.
  if (const auto answer = OptionAnswer(commandTail)) {
    platform::WriteStandardOutput(*answer);
    return 0;
  }
  // Both objects live outside the try block so that the handlers and the hint can use what the
  // steps had filled in before a failure.
  RunSettings settings;
  log::LineEndsSeen lineEnds;
  try {
    RunSteps(settings, commandTail, lineEnds, screen);
  } catch (const base::Failure& failure) {
    run::TrapFailure(failure, settings, screen);
  } catch (const std::bad_alloc&) {
    // Memory for texts ran out somewhere below a step.
    const base::Failure outOfMemory(base::error::kOutOfStringSpace, 0, {"", "", "Out of memory"});
    run::TrapFailure(outOfMemory, settings, screen);
  }
  // After the screen, the trap's lines and the failure's line, if any.
  if (const std::string hint = log::LineEndHint(lineEnds); !hint.empty()) {
    run::WriteAfterScreen(hint, screen);
  }
  return run::EndRun(screen);
}

}  // namespace kormel::driver
