// Finding a completed name on the host's file system.
//
// DOS's file system ignores letter case; the host's does not. Each
// component is looked up without regard to case (a to z folded): an exact
// match wins, otherwise the first entry in name order that matches.
#pragma once

#include <cstddef>
#include <string>

#include "files/file_names.h"
#include "platform/file_system.h"

namespace kormel::files {

/// Where a completed name lies on the host.
struct HostPath {
  platform::HostFault fault = platform::HostFault::none;  ///< noDirectory, accessDenied, ...
  std::string directory;  ///< the directory, as found on the host, ending in its separator
  std::size_t directoriesFound = 0;  ///< how many components `directory` stands for
  std::string leaf;       ///< the last component: as found, or as written when missing
  bool leafFound = false;

  std::string path() const { return directory + leaf; }
};

/// Looks up the directories of `name` and its last component.
HostPath FindOnHost(const CompletedName& name);

/// The host path to name in a failure's description: where the name lies,
/// or, when a directory of it was not found, the directories that were,
/// followed by the rest of the name as it was written.
std::string ShownPath(const CompletedName& name, const HostPath& host);

/// True when the two names are equal with a to z folded.
bool SameNameIgnoringCase(const std::string& a, const std::string& b);

}  // namespace kormel::files
