/*
 * Creates temporary work files beside an archive and sweeps a directory of what dead runs left
 * there. The sweep gathers the stems of names that have the temporary form, hands each to the
 * platform's own removal, and then turns to the work directories.
 */
#include "archive/work_names.h"

#include <set>
#include <vector>

#include "archive/work_directory.h"
#include "platform/safe_files.h"
#include "platform/temporary_names.h"

namespace kormel::archive {

HostFile CreateWorkFile(const std::string& archivePath) {
  platform::TemporaryFile temp;
  if (const platform::HostFault fault = platform::CreateTemporaryBeside(archivePath, temp);
      fault != platform::HostFault::none)
    Refuse("cannot make room for the work on", archivePath, fault);
  return HostFile::Adopt(temp.handle, temp.path);
}

void RemoveDeadWork(const std::string& directory) {
  std::vector<platform::DirectoryEntry> names;
  if (platform::ListDirectory(directory, names) != platform::HostFault::none) return;  // nothing to remove then
  // A set, so that several leftovers of one stem cause a single sweep.
  std::set<std::string> stems;
  for (const platform::DirectoryEntry& entry : names) {
    // ".LEAF.<digits>.tmp": the sweep of LEAF's stem decides what is dead.
    const std::size_t dot = entry.name.find('.', 1);
    if (entry.name.size() < 2 || entry.name[0] != '.' || dot == std::string::npos) continue;
    // For ".june.42.tmp" the second dot is at 5, so the four characters from 1 give "june".
    const std::string stem = entry.name.substr(1, dot - 1);
    if (platform::IsTemporaryLeafOf(entry.name, stem)) stems.insert(stem);
  }
  for (const std::string& stem : stems) platform::RemoveDeadTemporaries(Beside(directory, stem));
  RemoveDeadWorkDirectories(directory);
}

}  // namespace kormel::archive
