// A run's own directory beside the files it works on, and what a program
// that is given names (not handles) needs in it: second names of files, and
// a file's time set as its copy's.
#pragma once

#include <cstdint>
#include <string>

#include "platform/file_system.h"

namespace kormel::platform {

/// Makes the directory `path`, open to this run's user alone from its
/// creation (0700 on POSIX); whatever stands at the name already, a link
/// included, makes it fail with `other`, so that a taken name is passed over.
HostFault MakePrivateDirectory(const std::string& path);

/// Removes the empty directory `path` (a link at the name is not followed).
HostFault RemoveEmptyDirectory(const std::string& path);

/// Gives the file at `from` the second name `to`, which must be free; a link
/// at `from` is not followed. Refused across file systems, and where the
/// host lets only a file's owner link it.
HostFault LinkFile(const std::string& from, const std::string& to);

/// Sets the modification time of the file open at `handle` (nanoseconds
/// since the epoch).
HostFault SetModifiedTime(int handle, std::int64_t modifiedNs);

}  // namespace kormel::platform
