// The archiver's own work beside an archive: copies that are to take the
// archive's place, and the independent reader's listings. Each is a
// temporary file of the run's own (platform::CreateTemporaryBeside: unique,
// exclusive, 0600, locked for as long as it lives), so that a later run
// tells a killed run's leftover from a live one's by the lock.
#pragma once

#include <string>

#include "archive/host_file.h"

namespace kormel::archive {

/// A new work file beside the archive at `archivePath`, open and locked.
HostFile CreateWorkFile(const std::string& archivePath);

/// Removes the work that killed runs left in `directory` (a month
/// archive's copy among it, which would otherwise stay until that month's
/// archive is written again), whatever archive it was for.
void RemoveDeadWork(const std::string& directory);

}  // namespace kormel::archive
