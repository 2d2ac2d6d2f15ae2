// The shape of the host's names: its drives, their current directories, and
// how a host path is put together from a drive's root and the components of
// a completed name.
//
// The file layer completes every name to a drive and components from its
// root, and looks them up one by one; only this says what a drive is on the
// host and how its paths are written. On POSIX there is one drive, C:, whose
// root is "/"; on Windows the drives are Windows' own.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace kormel::platform {

/// The drive a name without a drive letter is on, as an upper-case letter:
/// C on POSIX; on Windows the drive of the current directory, or noDevice
/// when that lies on a share (\\server\share) rather than a drive.
HostFault CurrentDrive(char& drive);

/// Whether the drive letter `drive` (either case) can be used now: noDevice
/// when it names no drive (on POSIX every letter but C), noMedium when the
/// drive exists but is not ready (an empty card reader), badMedium when its
/// medium cannot be read.
HostFault CheckDrive(char drive);

/// The current directory of `drive` from the drive's root, its components
/// separated by '/' or '\': the working directory on POSIX ("/srv/fido"),
/// on Windows that drive's own current directory without the drive
/// ("\FIDO\LOGS"). noFile when the directory has been removed.
HostFault DriveCurrentDirectory(char drive, std::string& path);

/// The host path of `drive`'s root, ending in the separator: "/" on POSIX,
/// "D:\" on Windows.
std::string DriveRoot(char drive);

/// The host path of the directory `name` in `directory` (a DriveRoot or a
/// path this gave), ending in the separator. A file's host path is its
/// directory's followed by its name.
std::string SubdirectoryPath(const std::string& directory, std::string_view name);

/// Where the last component of the host path `path` begins: behind its last
/// separator ('/' on POSIX; '\', '/' or a drive's ':' on Windows), 0 when
/// it has none.
std::size_t LeafStart(std::string_view path);

/// The separator the host writes between a folder and a name in it: '/' on
/// POSIX, '\' on Windows.
char NameSeparator();

/// True when `name` (as the configuration gives it) names a network share
/// (\\server\share, or with slashes) rather than a drive: no name of the
/// program, refused like a bad name. Never on POSIX, where a doubled
/// separator is one.
bool IsNetworkName(std::string_view name);

/// True when the last component `leaf` of a name is one that the host
/// opens as a device whatever its directory: on Windows CON, PRN, AUX, NUL,
/// COM1 to COM9, LPT1 to LPT9, CONIN$ and CONOUT$, in any case, with or
/// without an extension (NUL.LOG, aux.txt). Never on POSIX, where devices
/// live in /dev and the file rules keep them out.
bool IsDeviceName(std::string_view leaf);

}  // namespace kormel::platform
