#include "log/archive_step.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/failure.h"
#include "base/output_names.h"
#include "files/delete_files.h"
#include "files/file_names.h"
#include "files/host_path.h"
#include "files/open_faults.h"
#include "log/archive_command.h"
#include "log/mailer_log_deletion.h"
#include "log/maintenance_day.h"
#include "log/run_command.h"
#include "platform/file_system.h"
#include "platform/interpreter.h"

namespace kormel::log {
namespace {

using platform::HostFault;
using base::RaiseError;
namespace error = base::error;

constexpr const char* kMaintenanceBatch = "month.bat";

// Where a name the file layer completes lies on the host; a directory that
// has gone raises what opening the file there would.
files::HostPath Locate(const std::string& name, files::Length length = files::Length::limited) {
  const files::CompletedName completed =
      files::CompleteName(name, files::Wildcards::refused, length);
  files::HostPath host = files::FindOnHost(completed);
  if (host.fault != HostFault::none) {
    RaiseError(files::OpenRefusal(host.fault, files::OpenMode::output),
               files::Refused("cannot find", files::ShownPath(completed, host), host.fault));
  }
  return host;
}

void Sync(const std::string& hostPath) {
  const HostFault fault = platform::SyncPath(hostPath);
  if (fault != HostFault::none) {
    RaiseError(files::TransferRefusal(fault), files::Refused("cannot flush", hostPath, fault));
  }
}

// Runs the archive command and makes sure its archive is on the disk before
// the day copy goes. A command that fails, or leaves no archive behind,
// keeps the day copy and raises 5.
void ArchiveDayCopy(const base::RunSettings& settings, const base::RunDate& date,
                    platform::Console& screen) {
  const std::string commandText =
      ArchiveCommandText(settings, base::ArchivePeriodText(settings, date), date.dayNumber);
  // The command's limit is on its text; nothing runs when that is too long.
  CheckCommandLength(commandText);
  // The archive is no file kormel opens: its name is longer than the day
  // copy's, and only the host has to reach it.
  const files::HostPath archive = Locate(base::ArchiveName(settings, date), files::Length::host);
  const files::HostPath dayCopy = Locate(base::DayCopyName(settings, date));
  const std::string line = HostArchiveCommand(settings.archiver, archive.path(), dayCopy.path());

  const int status = RunCommand(commandText, platform::CommandArguments(line), date, screen);
  if (status != 0) {
    RaiseError(error::kIllegalFunctionCall, {"the archive command failed:", line,
                                             "Exited with status " + std::to_string(status)});
  }
  platform::FileStatus archived;
  const HostFault fault = platform::StatPath(archive.path(), archived);
  if (fault != HostFault::none || !archived.isRegular) {
    RaiseError(error::kIllegalFunctionCall,
               {"the archive command left no archive:", archive.path(),
                fault != HostFault::none ? platform::ReasonOf(fault) : "Not a regular file"});
  }
  Sync(archive.path());
  Sync(archive.directory);
  files::DeleteFiles(base::DayCopyName(settings, date));
}

// Flushes what holds the mailer log's lines now, so that a crash right after
// the log is deleted loses none of them.
void SyncDayFiles(const base::RunSettings& settings, const base::RunDate& date, bool dayCopyKept) {
  std::vector<std::string> names;
  if (dayCopyKept) names.push_back(base::DayCopyName(settings, date));
  if (settings.transmissionHistory == base::kYes) {
    names.push_back(base::TransmissionHistoryName(settings, date));
  }
  if (settings.fatalErrors == base::kYes) names.push_back(base::FatalErrorsName(settings));
  std::vector<std::string> directories;
  for (const std::string& name : names) {
    const files::HostPath host = Locate(name);
    Sync(host.path());
    if (std::find(directories.begin(), directories.end(), host.directory) == directories.end()) {
      directories.push_back(host.directory);
    }
  }
  for (const std::string& directory : directories) Sync(directory);
}

// month.bat of the current directory, in whatever case it is written, is
// what the interpreter runs; without one the interpreter is given the name as
// it stands and says itself that it found nothing.
void RunMaintenanceBatch(const base::RunDate& date, platform::Console& screen) {
  screen.EndLine();
  screen.Write("Executing monthly maintenance batch...");
  screen.EndLine();
  const files::HostPath batch = Locate(kMaintenanceBatch);
  platform::FileStatus status;
  const bool found = batch.leafFound &&
                     platform::StatPath(batch.path(), status) == HostFault::none &&
                     status.isRegular;
  if (found) {
    // Another account's link at month.bat would have the run start a script
    // of its choosing: it is opened as the file rules have it before the
    // interpreter is given the name.
    int handle = -1;
    const HostFault fault = platform::OpenExisting(batch.path(), platform::Access::read, handle);
    if (fault == HostFault::foreignLink || fault == HostFault::notRegular) {
      RaiseError(files::OpenRefusal(fault, files::OpenMode::input),
                 files::Refused("cannot run", batch.path(), fault));
    }
    // Only looked at: the interpreter opens it itself.
    if (fault == HostFault::none) platform::Disregard(platform::CloseHandle(handle));
  }
  RunCommand(kMaintenanceBatch,
             platform::BatchArguments(kMaintenanceBatch, found ? batch.leaf : std::string()), date,
             screen);
}

}  // namespace

void ArchiveAndMaintain(base::RunSettings& settings, const base::RunDate& date,
                        const SplitOutcome& split, platform::Console& screen) {
  // The mailer log goes last, once its lines are safe elsewhere: a failed
  // archive command leaves it, so that the next run rebuilds the same day copy.
  bool dayCopyKept = true;
  if (settings.archivePeriod != base::ArchivePeriod::none &&
      settings.archiver != base::ArchiverKind::none) {
    ArchiveDayCopy(settings, date, screen);
    dayCopyKept = false;
  }
  if (base::FirstLetterIs(settings.items[base::item::kDeleteMailerLog], 'Y')) {
    SyncDayFiles(settings, date, dayCopyKept);
    DeleteMailerLog(settings, split);
  }

  settings.maintenanceDay = MonthEndDay(settings.maintenanceDay, date.monthText, date.leapFlag);
  if (date.dayOfMonth == settings.maintenanceDay) RunMaintenanceBatch(date, screen);
}

}  // namespace kormel::log
