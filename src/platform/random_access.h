// What the archiver needs of the host's files beyond the channels' reading
// and writing: writing at an offset and cutting a file short (an archive
// grown and put back in place), a lock that tells a live run from a dead
// one, files opened without following another account's link and without
// waiting on a FIFO, files made for this process alone, and a file's owner
// and mode handed on to the file that takes its place.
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

/// Opens an existing regular file without waiting (a FIFO, a device) and
/// without following a symbolic link at `path` unless the run's user or the
/// administrator owns the link; `status` is that of the file opened. Another
/// account's link, and what is no regular file, give accessDenied, and
/// nothing stays open.
HostFault OpenPlainFile(const std::string& path, Access access, int& handle, FileStatus& status);

/// What a stat of the name itself tells, a symbolic link not followed;
/// `isLink` says whether it is one.
HostFault StatName(const std::string& path, FileStatus& status, bool& isLink);

/// Creates a file that must not exist yet, for reading and writing, that
/// no other account may open (mode 0600 on POSIX) from the start.
HostFault CreatePrivate(const std::string& path, int& handle);

/// Creates a directory that must not exist yet, that only the run's user
/// may enter (mode 0700 on POSIX).
HostFault CreatePrivateDirectory(const std::string& path);

/// Removes an empty directory.
HostFault RemoveDirectory(const std::string& path);

/// Gives an open file the owner, group and permission bits of `like` (on
/// Windows, nothing to give: the file keeps the folder's rights). A
/// refusal, such as an ordinary user giving a file to another, is returned.
HostFault GiveOwnerAndMode(int handle, const FileStatus& like);

/// The permission bits a file created now by the program gets by default
/// (on POSIX 0666 without the umask's bits).
std::uint32_t DefaultPermissions();

/// Whether a file of this status may be trusted as the run's own: owned by
/// the run's user or by the administrator (root). Windows keeps no owner
/// here: every file is.
bool OwnedByRunUserOrAdministrator(const FileStatus& status);

/// Puts the file `from` at `to` only when no file is at `to`: `locked`, and
/// nothing changed, when there is one.
HostFault RenameNoReplace(const std::string& from, const std::string& to);

/// Makes `to` a second name of the file `from` (a hard link); a host or file
/// system without them refuses.
HostFault LinkFile(const std::string& from, const std::string& to);

/// A text no other process on the host uses at the same time and this one
/// never gives twice, for unique names.
std::string UniqueNamePart();

}  // namespace kormel::platform
