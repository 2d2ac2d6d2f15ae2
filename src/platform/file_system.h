// The host's file primitives, reported as the causes the file layer knows.
//
// Nothing here raises: every call says what the host answered as a HostFault,
// and the file layer turns that into the error number its table of open refusals or its
// read, write and close rules give for the operation at hand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kormel::platform {

/// What the host answered, sorted into the causes of the file layer's tables.
/// A call's answer is never dropped unread: each caller says what it means.
enum class [[nodiscard]] HostFault {
  none,
  noDirectory,   ///< a directory of the path does not exist
  noFile,        ///< the file itself does not exist
  accessDenied,  ///< access refused otherwise (permissions, a directory)
  locked,        ///< write-protected medium, busy text file, lock conflict
  noHandles,     ///< no more files can be opened
  noSpace,       ///< disk or quota full
  deviceFailure, ///< I/O error of the device
  noDevice,      ///< unknown unit
  noMedium,      ///< drive not ready
  badMedium,     ///< medium not recognised
  nameTooLong,
  noMemory,
  /// Something else than a regular file where a file is meant: a FIFO, a
  /// socket or a device, which is never read, written or waited on.
  notRegular,
  /// A symbolic link (on Windows a reparse point) that neither this run's
  /// user nor the administrator owns: never followed, since another account
  /// may have put it where the run writes, to steer it at a file of its
  /// choosing.
  foreignLink,
  other,
};

/// Marks a call whose failure changes nothing for its caller (a hint the
/// host may refuse, a handle given back on a path that has failed already);
/// the comment at the call says why.
inline void Disregard(HostFault) {}

/// The host's own words for `fault`, such as "Permission denied": those of the
/// host's error code when the latest call here that failed reported it. A
/// fault the file layer concluded itself (a component that is no directory,
/// a name not in its directory) gets the words of the code that stands for
/// its kind.
std::string ReasonOf(HostFault fault);

/// The reason given for a file that is read-only for every user
/// (`FileStatus::readOnly`), which kormel refuses to change, in the host's
/// words for it.
std::string_view ReadOnlyReason();

/// The cause that the host's error code `code` (errno on POSIX, the last
/// error on Windows) stands for, kept as the latest refusal for ReasonOf:
/// for the platform's other files, which make host calls of their own.
HostFault FaultOfHostCode(unsigned long code);

/// What a stat of a path or handle tells.
struct FileStatus {
  bool exists = false;
  bool isDirectory = false;
  bool isRegular = false;
  /// Read-only for every user, as the DOS attribute was: no write permission
  /// bit at all on POSIX, the read-only attribute on Windows.
  bool readOnly = false;
  std::uint64_t size = 0;
  std::int64_t modifiedNs = 0;
  /// Together the file's identity: the device and inode numbers on POSIX,
  /// the volume serial number and the file index on Windows.
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  /// What TakeOverAttributes gives a replacement of the file, as the host
  /// keeps it: the mode's permission bits, owner and group on POSIX; the
  /// file attributes on Windows. The layers above only hand them on.
  std::uint32_t permissions = 0;
  std::uint32_t owner = 0;
  std::uint32_t group = 0;
};

/// One entry of a directory listing.
struct DirectoryEntry {
  std::string name;
  bool isRegular = false;
  bool isDirectory = false;
  /// Left out of a search by wildcards, as DOS's search without the hidden
  /// and system attributes left it out: a name beginning with a dot on
  /// POSIX, the hidden or the system attribute on Windows.
  bool hidden = false;
};

/// How an existing file is opened.
enum class Access { read, write, readWrite };

HostFault StatPath(const std::string& path, FileStatus& status);
HostFault StatHandle(int handle, FileStatus& status);
/// Lists a directory's entries (without "." and ".."), sorted by name; noFile
/// when the directory does not exist.
HostFault ListDirectory(const std::string& path, std::vector<DirectoryEntry>& entries);
/// The process's working directory as an absolute path on the current drive
/// (on Windows without the drive: \FIDO\LOGS); noFile when it has been
/// removed, so that no name is ever completed against a guess.
HostFault CurrentDirectory(std::string& path);

/// Opens an existing regular file. A symbolic link at the name is followed
/// only when it is this run's user's or the administrator's (checked on the
/// link itself, with no gap between the check and the open; so on for the
/// file it leads to), otherwise foreignLink; a FIFO, socket or device is
/// never waited on: notRegular. A directory: accessDenied.
HostFault OpenExisting(const std::string& path, Access access, int& handle);
/// Creates a file that must not exist yet, for writing (or reading and
/// writing); whatever stands at the name, a link included, makes it fail.
HostFault CreateNew(const std::string& path, Access access, int& handle);
HostFault ReadBlock(int handle, char* buffer, std::size_t capacity, std::size_t& got);
HostFault ReadAt(int handle, std::uint64_t offset, char* buffer, std::size_t count,
                 std::size_t& got);
/// Writes all of the bytes; `stored` tells how many reached the file.
HostFault WriteAll(int handle, const char* bytes, std::size_t count, std::size_t& stored);
HostFault SeekTo(int handle, std::uint64_t offset);
/// Cuts a regular file to nothing and puts the position at its start; other
/// files (devices, pipes) are left as they are.
HostFault CutToStart(int handle);
/// Asks the file system to set `size` bytes aside for the file from its
/// start, without changing its size; a hint that a host may refuse.
HostFault ReserveSpace(int handle, std::uint64_t size);
/// Gives back what ReserveSpace set aside beyond the file's end.
HostFault GiveBackReserve(int handle);
/// Makes the file `to` hold, from `offset` on, the bytes the file `from`
/// holds there, as far as whole blocks of the file system go, by sharing
/// those blocks between the two files: a file system with copy-on-write
/// blocks (XFS, Btrfs) copies nothing. `offset` must be where a block
/// starts. `shared` tells how many bytes are shared now: a multiple of the
/// block size, 0 when less than a block was asked for. A host or file system
/// that would have to copy the bytes (or the files on two file systems)
/// refuses with `other`, and nothing changes; a refusal is no failure, and
/// leaves the words of the latest failure as they were.
HostFault ShareBlocks(int from, int to, std::uint64_t offset, std::uint64_t count,
                      std::uint64_t& shared);
HostFault CloseHandle(int handle);
/// Flushes a file, or a directory, to the disk.
HostFault SyncPath(const std::string& path);
/// Flushes an open file to the disk.
HostFault SyncHandle(int handle);
HostFault RemoveFile(const std::string& path);
/// Puts the file `from` in the place of `to` in one step: whoever looks
/// finds the old `to` or the new one, never neither nor a part.
HostFault RenameOver(const std::string& from, const std::string& to);
/// The path with every symbolic link in it followed: the file it names.
HostFault ResolvePath(const std::string& path, std::string& resolved);
/// none when this process may write to the file; the host's refusal otherwise
/// (a file it may not write, an immutable file, a read-only file system).
HostFault CheckWritable(const std::string& path);

}  // namespace kormel::platform
