// The names of the archiver's own work beside an archive: copies that are
// to take the archive's place, and the independent reader's listings. Each
// is made for this run alone (unique, exclusive, 0600) and locked by it for
// as long as it lives, so that a later run tells a killed run's leftover
// from a live one's by the lock, never by a process number.
#pragma once

#include <string>

#include "archive/host_file.h"

namespace kormel::archive {

/// A new work file beside the archive at `archivePath`, open and locked.
HostFile CreateWorkFile(const std::string& archivePath, const std::string& kind);

/// Removes the work files that killed runs left in the directory: those of
/// the run's user (or root), regular files, whose lock no live run holds.
void RemoveDeadWork(const std::string& directory);

}  // namespace kormel::archive
