/*
 * Walks a completed name down from the drive's root and swaps each component for the entry the
 * host really has. FindEntry resolves one component, and FindOnHost adds each directory found to
 * the path and counts it. ShownPath relies on that count to join the part found to the part still
 * as written. A missing last component is no fault, a missing directory is.
 */
#include "files/host_path.h"

#include <vector>

#include "base/text.h"
#include "platform/host_shape.h"

namespace kormel::files {
namespace {

using platform::HostFault;

// Looks `written` up in `directory`; gives the name found, or nothing.
HostFault FindEntry(const std::string& directory, const std::string& written, std::string& found,
                    bool& exists) {
  exists = false;
  platform::FileStatus status;
  HostFault fault = platform::StatPath(directory + written, status);
  if (fault == HostFault::none) {
    found = written;
    exists = true;
    return HostFault::none;
  }
  // Only a missing name is worth a search by case; another fault, such as refused access, goes
  // back unchanged.
  if (fault != HostFault::noFile && fault != HostFault::noDirectory) return fault;
  std::vector<platform::DirectoryEntry> entries;
  fault = platform::ListDirectory(directory, entries);
  if (fault == HostFault::noFile) return HostFault::noDirectory;
  if (fault != HostFault::none) return HostFault::none;  // unreadable: only exact names are found
  for (const platform::DirectoryEntry& entry : entries) {
    if (SameNameIgnoringCase(entry.name, written)) {
      found = entry.name;
      exists = true;
      break;
    }
  }
  return HostFault::none;
}

}  // namespace

std::string ShownPath(const CompletedName& name, const HostPath& host) {
  if (host.fault == HostFault::none) return host.path();
  std::string shown = host.directory;
  const std::vector<std::string>& components = name.components;
  for (std::size_t i = host.directoriesFound; i < components.size(); ++i) {
    // The last component gets no separator. With root "/", one directory "srv" found and "Logs",
    // "x" left, the result is "/srv/Logs/x".
    shown = i + 1 < components.size() ? platform::SubdirectoryPath(shown, components[i])
                                      : shown + components[i];
  }
  return shown;
}

bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && base::UpperCase(a) == base::UpperCase(b);
}

HostPath FindOnHost(const CompletedName& name) {
  HostPath host;
  host.directory = platform::DriveRoot(name.drive);
  if (name.components.empty()) {
    // The root itself: a directory, named with an empty last component.
    host.leafFound = true;
    return host;
  }
  for (std::size_t i = 0; i + 1 < name.components.size(); ++i) {
    std::string found;
    bool exists = false;
    host.fault = FindEntry(host.directory, name.components[i], found, exists);
    if (host.fault != HostFault::none) return host;
    platform::FileStatus status;
    // FindEntry does not tell files from directories, so a plain file in the middle of the path is
    // caught here.
    if (!exists || platform::StatPath(host.directory + found, status) != HostFault::none ||
        !status.isDirectory) {
      host.fault = HostFault::noDirectory;
      return host;
    }
    host.directory = platform::SubdirectoryPath(host.directory, found);
    ++host.directoriesFound;
  }
  const std::string& last = name.components.back();
  host.fault = FindEntry(host.directory, last, host.leaf, host.leafFound);
  // Keeps the written case, so that path() can name a file about to be created.
  if (!host.leafFound) host.leaf = last;
  return host;
}

}  // namespace kormel::files
