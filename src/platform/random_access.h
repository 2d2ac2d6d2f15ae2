// What the archiver needs of the host's files beyond the channels' reading
// and writing and the safe opens: writing at an offset and cutting a file
// short (an archive grown in place and put back), a lock that tells a live
// run from a dead one, a journal's fixed name made for this run alone, and
// what a name itself is when it is not followed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/file_system.h"

namespace kormel::platform {

/// Writes all of the bytes at `offset`; the handle's position is left alone.
HostFault WriteAt(int handle, std::uint64_t offset, const char* bytes, std::size_t count);

/// Makes the file exactly `size` bytes long.
HostFault CutTo(int handle, std::uint64_t size);

/// Takes the exclusive lock that a live run holds on the file for as long
/// as the handle is open, without waiting: `locked` when another process
/// holds it. The lock keeps no one from reading or writing.
HostFault TryLock(int handle);

/// Gives `handle` up for a new handle of the same file with `access`,
/// which holds the locks the old one held (TryLock's, a temporary file's)
/// without a moment in which another process could take them. For a reader
/// run as a child: on Windows one that shares reading only (7-Zip does)
/// cannot open a file that some handle holds for writing. On POSIX no reader
/// minds, and the handle stays as it is.
HostFault ReopenHoldingLocks(int& handle, Access access);

/// What a stat of the name itself tells, a symbolic link not followed;
/// `isLink` says whether it is one (on Windows, a reparse point).
HostFault StatName(const std::string& path, FileStatus& status, bool& isLink);

/// Creates a file at a fixed name that must be free (whatever stands there,
/// a link included, makes it fail), for reading and writing, that no other
/// account may open (mode 0600 on POSIX) from the start.
HostFault CreatePrivate(const std::string& path, int& handle);

/// Whether a file of this status may be trusted as the run's own: owned by
/// the run's user or by the administrator (root). Windows keeps no owner
/// here: every file is.
bool OwnedByRunUserOrAdministrator(const FileStatus& status);

}  // namespace kormel::platform
