// The archive command: the text kormel builds from the configuration, and
// the command line the interpreter is given on the host.
//
// The text is what the 124-character limit is measured on. The interpreter
// gets the same program and verb, but the two names as the host paths the
// file layer found for them, each quoted as one word, so that nothing a
// configuration item holds can change what it runs.
#pragma once

#include <string>
#include <string_view>

#include "base/run_date.h"
#include "base/settings.h"

namespace kormel::log {

/// The program and verb of the archiver's command: "PKZIP", "LHA A", "ARJ A";
/// empty for none.
std::string_view ArchiverVerb(base::ArchiverKind archiver);

/// The command as the configuration gives it, for the archive of `period`
/// (month text or day number), e.g.
/// "PKZIP C:\LOGS\FDLOG05.ZIP C:\LOGS\FDLOG.123"; empty for archiver none.
std::string ArchiveCommandText(const base::RunSettings& settings, const std::string& period,
                               const base::DayNumber& dayNumber);

/// The command line for the interpreter, each path quoted for it as one
/// word: "PKZIP '/srv/logs/FDLOG05.ZIP' '/srv/logs/FDLOG.123'" on POSIX.
/// A path the interpreter cannot take as one word raises 64.
std::string HostArchiveCommand(base::ArchiverKind archiver, const std::string& archivePath,
                               const std::string& dayCopyPath);

}  // namespace kormel::log
