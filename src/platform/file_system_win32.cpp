// Windows implementation of the file primitives, on the Win32 calls
// themselves: the C runtime's open and stat would read in text mode (CR LF
// folded, input ending at the first 1Ah) and give every file inode 0.
#include "platform/file_system.h"
#include "platform/safe_files.h"
#include "platform/windows_files.h"

#include "platform/windows_api.h"

#include <algorithm>

#include "platform/host_shape.h"
#include "platform/windows_text.h"

namespace kormel::platform {
namespace {

using windows::SystemPath;

// Every file is opened sharing reading, writing and deleting: the mail
// program goes on appending to its log while kormel reads it, and may
// rename or delete it meanwhile.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// 100-nanosecond steps from 1601 to 1970.
constexpr std::int64_t kEpochSteps = 116444736000000000;

// A drive that is not ready or a medium that cannot be read is reported to
// the program, which turns it into its error number, instead of Windows
// asking the user at the console: the run is unattended.
[[maybe_unused]] const UINT kNoDialogs = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);

// The sort and the code of the latest refusal, for the words of ReasonOf.
HostFault latestFault = HostFault::none;
DWORD latestCode = ERROR_SUCCESS;

HostFault SortOf(DWORD error) {
  switch (error) {
    case ERROR_SUCCESS: return HostFault::none;
    case ERROR_FILE_NOT_FOUND: return HostFault::noFile;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DIRECTORY:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME: return HostFault::noDirectory;
    case ERROR_ACCESS_DENIED:
    case ERROR_DELETE_PENDING:
    case ERROR_CANNOT_MAKE: return HostFault::accessDenied;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
    case ERROR_USER_MAPPED_FILE: return HostFault::locked;
    case ERROR_TOO_MANY_OPEN_FILES: return HostFault::noHandles;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_CRC:
    case ERROR_SEEK:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_IO_DEVICE: return HostFault::deviceFailure;
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_UNIT:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_BAD_DEVICE: return HostFault::noDevice;
    case ERROR_NOT_READY: return HostFault::noMedium;
    case ERROR_UNRECOGNIZED_MEDIA:
    case ERROR_UNRECOGNIZED_VOLUME:
    case ERROR_NOT_DOS_DISK: return HostFault::badMedium;
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_BUFFER_OVERFLOW: return HostFault::nameTooLong;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return HostFault::noMemory;
    default: return HostFault::other;
  }
}

}  // namespace

HostFault FaultOf(DWORD error) {
  latestFault = SortOf(error);
  latestCode = error;
  return latestFault;
}

HostFault LastFault() { return FaultOf(GetLastError()); }

namespace {

// The code whose words stand for a fault of this kind.
DWORD CodeOfKind(HostFault fault) {
  switch (fault) {
    case HostFault::none: return ERROR_SUCCESS;
    case HostFault::noDirectory: return ERROR_PATH_NOT_FOUND;
    case HostFault::noFile: return ERROR_FILE_NOT_FOUND;
    case HostFault::accessDenied: return ERROR_ACCESS_DENIED;
    case HostFault::locked: return ERROR_WRITE_PROTECT;
    case HostFault::noHandles: return ERROR_TOO_MANY_OPEN_FILES;
    case HostFault::noSpace: return ERROR_DISK_FULL;
    case HostFault::deviceFailure: return ERROR_IO_DEVICE;
    case HostFault::noDevice: return ERROR_INVALID_DRIVE;
    case HostFault::noMedium: return ERROR_NOT_READY;
    case HostFault::badMedium: return ERROR_UNRECOGNIZED_MEDIA;
    case HostFault::nameTooLong: return ERROR_FILENAME_EXCED_RANGE;
    case HostFault::noMemory: return ERROR_NOT_ENOUGH_MEMORY;
    case HostFault::notRegular: return ERROR_BAD_DEVICE;
    case HostFault::foreignLink: return ERROR_ACCESS_DENIED;
    case HostFault::other: return ERROR_INVALID_FUNCTION;
  }
  return ERROR_INVALID_FUNCTION;
}

// An attribute of the file the path names, or INVALID_FILE_ATTRIBUTES with
// the fault in `fault`.
DWORD AttributesOf(const std::string& path, HostFault& fault) {
  fault = HostFault::none;
  const std::wstring system = SystemPath(path);
  if (system.empty()) {
    fault = HostFault::nameTooLong;
    return INVALID_FILE_ATTRIBUTES;
  }
  const DWORD attributes = GetFileAttributesW(system.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) fault = LastFault();
  return attributes;
}

// The program's handles are small numbers, as on every other host: places
// in this table of Win32 handles. A free place holds INVALID_HANDLE_VALUE.
std::vector<HANDLE>& Handles() {
  static std::vector<HANDLE> handles;
  return handles;
}

}  // namespace

int Keep(HANDLE handle) {
  std::vector<HANDLE>& handles = Handles();
  const auto free = std::find(handles.begin(), handles.end(), INVALID_HANDLE_VALUE);
  if (free != handles.end()) {
    *free = handle;
    return static_cast<int>(free - handles.begin());
  }
  handles.push_back(handle);
  return static_cast<int>(handles.size() - 1);
}

HANDLE HandleOf(int handle) {
  const std::vector<HANDLE>& handles = Handles();
  if (handle < 0 || static_cast<std::size_t>(handle) >= handles.size()) return INVALID_HANDLE_VALUE;
  return handles[static_cast<std::size_t>(handle)];
}

namespace {

std::uint64_t Join(DWORD high, DWORD low) {
  return (static_cast<std::uint64_t>(high) << 32) | low;
}

void Fill(const BY_HANDLE_FILE_INFORMATION& info, FileStatus& status) {
  status.exists = true;
  status.isDirectory = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  status.isRegular = !status.isDirectory && (info.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) == 0;
  // A directory's read-only attribute says nothing about its files.
  status.readOnly = status.isRegular && (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
  status.size = Join(info.nFileSizeHigh, info.nFileSizeLow);
  const auto steps = static_cast<std::int64_t>(
      Join(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime));
  status.modifiedNs = (steps - kEpochSteps) * 100;
  status.device = info.dwVolumeSerialNumber;
  status.inode = Join(info.nFileIndexHigh, info.nFileIndexLow);
}

// The status of an open Win32 handle. A device (NUL, CON) has no file
// information: it exists, and is neither a file nor a directory.
HostFault StatOf(HANDLE handle, FileStatus& status) {
  status = FileStatus{};
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileInformationByHandle(handle, &info)) {
    Fill(info, status);
    return HostFault::none;
  }
  const DWORD error = GetLastError();
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    status.exists = true;
    return HostFault::none;
  }
  return FaultOf(error);
}

// A fault concluded here, not reported by Windows: ReasonOf has its words.
HostFault Concluded(HostFault fault) {
  latestFault = fault;
  latestCode = ERROR_SUCCESS;
  return fault;
}

DWORD DesiredAccess(Access access) {
  switch (access) {
    case Access::read: return GENERIC_READ;
    case Access::write: return GENERIC_WRITE;
    case Access::readWrite: return GENERIC_READ | GENERIC_WRITE;
  }
  return GENERIC_READ;
}

}  // namespace

HostFault Open(const std::string& path, DWORD access, DWORD disposition, DWORD flags,
               HANDLE& handle) {
  handle = INVALID_HANDLE_VALUE;
  const std::wstring system = SystemPath(path);
  if (system.empty()) return HostFault::nameTooLong;
  handle = CreateFileW(system.c_str(), access, kShareAll, nullptr, disposition, flags, nullptr);
  return handle == INVALID_HANDLE_VALUE ? LastFault() : HostFault::none;
}

namespace {

bool LockByte(HANDLE handle, DWORD high, DWORD low) {
  OVERLAPPED at{};
  at.Offset = low;
  at.OffsetHigh = high;
  return LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) != 0;
}

void UnlockByte(HANDLE handle, DWORD high, DWORD low) {
  OVERLAPPED at{};
  at.Offset = low;
  at.OffsetHigh = high;
  UnlockFileEx(handle, 0, 1, 0, &at);  // a byte this handle has just locked
}

// Another process that takes the lock holds the first byte for a moment
// only, while it finds the second held.
constexpr int kPassTries = 2000;

}  // namespace

bool TakeLivenessLock(HANDLE handle, DWORD high, DWORD low) {
  if (!LockByte(handle, high, low)) return false;
  if (!LockByte(handle, high, low + 1)) {
    const DWORD error = GetLastError();  // the lock's refusal, not the unlock's word
    UnlockByte(handle, high, low);
    SetLastError(error);
    return false;
  }
  UnlockByte(handle, high, low + 1);
  return true;
}

bool PassLivenessLock(HANDLE to, DWORD high, DWORD low) {
  // The holder keeps the first byte, or (after a pass) the second.
  if (LockByte(to, high, low + 1)) return true;
  for (int tries = 0; tries < kPassTries; ++tries) {
    if (LockByte(to, high, low)) return true;
    Sleep(1);
  }
  return false;
}

namespace {

HostFault OpenForProgram(const std::string& path, Access access, DWORD disposition, int& handle) {
  HANDLE opened;
  handle = -1;
  const HostFault fault =
      Open(path, DesiredAccess(access), disposition, FILE_ATTRIBUTE_NORMAL, opened);
  if (fault == HostFault::none) handle = Keep(opened);
  return fault;
}

// The longest count one ReadFile or WriteFile call takes.
constexpr std::size_t kMostPerCall = 1u << 30;

DWORD PerCall(std::size_t count) { return static_cast<DWORD>(std::min(count, kMostPerCall)); }

HostFault SetAllocation(HANDLE handle, std::uint64_t size) {
  FILE_ALLOCATION_INFO allocation;
  allocation.AllocationSize.QuadPart = static_cast<LONGLONG>(size);
  return SetFileInformationByHandle(handle, FileAllocationInfo, &allocation, sizeof allocation)
             ? HostFault::none
             : LastFault();
}

}  // namespace

std::string ReasonOf(HostFault fault) {
  if (fault == HostFault::notRegular) return "Not a file (a device or a pipe)";
  if (fault == HostFault::foreignLink) return "A symbolic link or junction that another user owns";
  const DWORD code = fault == latestFault && latestCode != ERROR_SUCCESS ? latestCode : CodeOfKind(fault);
  return windows::SystemMessage(code);
}

std::string_view ReadOnlyReason() { return "The file has the read-only attribute"; }

HostFault FaultOfHostCode(unsigned long code) { return FaultOf(static_cast<DWORD>(code)); }

HostFault StatPath(const std::string& path, FileStatus& status) {
  status = FileStatus{};
  // No file on Windows has * or ? in its name; Windows calls such a name
  // invalid rather than missing.
  const std::size_t last = path.find_last_of("\\/");
  if (path.find_first_of("*?", last == std::string::npos ? 0 : last) != std::string::npos) {
    return HostFault::noFile;
  }
  HANDLE handle;
  // Backup semantics, so that a directory opens too; only its attributes are read.
  HostFault fault =
      Open(path, FILE_READ_ATTRIBUTES, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, handle);
  if (fault != HostFault::none) return fault;
  fault = StatOf(handle, status);
  ::CloseHandle(handle);
  return fault;
}

HostFault StatHandle(int handle, FileStatus& status) {
  const HANDLE h = HandleOf(handle);
  if (h == INVALID_HANDLE_VALUE) {
    status = FileStatus{};
    return HostFault::other;
  }
  return StatOf(h, status);
}

HostFault ListDirectory(const std::string& path, std::vector<DirectoryEntry>& entries) {
  entries.clear();
  std::string pattern = path;
  if (pattern.empty() || (pattern.back() != '\\' && pattern.back() != '/')) pattern += '\\';
  pattern += '*';
  const std::wstring system = SystemPath(pattern);
  if (system.empty()) return HostFault::nameTooLong;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileExW(system.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                   nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (search == INVALID_HANDLE_VALUE) {
    switch (const DWORD error = GetLastError()) {
      case ERROR_FILE_NOT_FOUND: return HostFault::none;  // a root without entries
      case ERROR_PATH_NOT_FOUND: return HostFault::noFile;
      default: return FaultOf(error);
    }
  }
  do {
    const std::wstring_view wide = found.cFileName;
    if (wide == L"." || wide == L"..") continue;
    bool exact = true;
    std::string name = windows::OemFromWide(wide, &exact);
    // A name the OEM code page cannot spell cannot be named back either;
    // a stand-in would match, and so delete, the wrong file.
    if (!exact) continue;
    const DWORD attributes = found.dwFileAttributes;
    DirectoryEntry entry;
    entry.name = std::move(name);
    entry.isDirectory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    entry.isRegular = !entry.isDirectory && (attributes & FILE_ATTRIBUTE_DEVICE) == 0;
    entry.hidden = (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0;
    entries.push_back(std::move(entry));
  } while (FindNextFileW(search, &found));
  const DWORD error = GetLastError();
  FindClose(search);
  if (error != ERROR_NO_MORE_FILES) {
    entries.clear();
    return FaultOf(error);
  }
  std::sort(entries.begin(), entries.end(),
            [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
  return HostFault::none;
}

HostFault CurrentDirectory(std::string& path) {
  path.clear();
  char drive;
  if (CurrentDrive(drive) == HostFault::none) return DriveCurrentDirectory(drive, path);
  // On a share (\\server\share\FIDO): from the share's root, which a name
  // beginning with a separator then means.
  DWORD size = GetCurrentDirectoryW(0, nullptr);
  std::wstring wide(size, L'\0');
  size = GetCurrentDirectoryW(size, wide.data());
  if (size == 0 || size >= wide.size()) return LastFault();
  wide.resize(size);
  if (GetFileAttributesW(wide.c_str()) == INVALID_FILE_ATTRIBUTES) return HostFault::noFile;
  std::size_t root = wide.find(L'\\', wide.find(L'\\', 2) + 1);
  const bool atRoot = root == std::wstring::npos || root + 1 >= wide.size();
  path = atRoot ? std::string(1, '\\') : windows::OemFromWide(std::wstring_view(wide).substr(root));
  return HostFault::none;
}

HostFault OpenExisting(const std::string& path, Access access, int& handle) {
  handle = -1;
  // The name itself, a reparse point not followed: held without sharing
  // deletion until the file is open, so that what was checked cannot be
  // swapped for another link in between.
  HANDLE at = INVALID_HANDLE_VALUE;
  const std::wstring system = SystemPath(path);
  if (system.empty()) return HostFault::nameTooLong;
  at = CreateFileW(system.c_str(), FILE_READ_ATTRIBUTES | READ_CONTROL,
                   FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                   FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (at == INVALID_HANDLE_VALUE) {
    // A sharing conflict with a program that holds the name for deletion is
    // the same conflict the open itself would meet.
    return LastFault();
  }
  const HostFault trusted = CheckLinkOwner(at);
  if (trusted != HostFault::none) {
    ::CloseHandle(at);
    return trusted;
  }
  HostFault fault = OpenForProgram(path, access, OPEN_EXISTING, handle);
  ::CloseHandle(at);
  if (fault != HostFault::none) return fault;
  const HANDLE opened = HandleOf(handle);
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileType(opened) != FILE_TYPE_DISK || !GetFileInformationByHandle(opened, &info)) {
    Disregard(CloseHandle(handle));
    handle = -1;
    return Concluded(HostFault::notRegular);
  }
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    Disregard(CloseHandle(handle));
    handle = -1;
    return FaultOf(ERROR_ACCESS_DENIED);
  }
  return HostFault::none;
}

HostFault CreateNew(const std::string& path, Access access, int& handle) {
  return OpenForProgram(path, access, CREATE_NEW, handle);
}

HostFault ReadBlock(int handle, char* buffer, std::size_t capacity, std::size_t& got) {
  got = 0;
  DWORD n = 0;
  if (!ReadFile(HandleOf(handle), buffer, PerCall(capacity), &n, nullptr)) {
    const DWORD error = GetLastError();
    // The writing end of a pipe has gone: the input has ended.
    return error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF ? HostFault::none
                                                                    : FaultOf(error);
  }
  got = n;
  return HostFault::none;
}

HostFault ReadAt(int handle, std::uint64_t offset, char* buffer, std::size_t count,
                 std::size_t& got) {
  got = 0;
  const HANDLE h = HandleOf(handle);
  // A read at an offset moves the position of a Win32 handle; the channel's
  // own position stays where it was.
  LARGE_INTEGER position{};
  if (!SetFilePointerEx(h, LARGE_INTEGER{}, &position, FILE_CURRENT)) return LastFault();
  HostFault fault = HostFault::none;
  while (got < count) {
    OVERLAPPED at{};
    const std::uint64_t from = offset + got;
    at.Offset = static_cast<DWORD>(from);
    at.OffsetHigh = static_cast<DWORD>(from >> 32);
    DWORD n = 0;
    if (!ReadFile(h, buffer + got, PerCall(count - got), &n, &at)) {
      if (GetLastError() != ERROR_HANDLE_EOF) fault = LastFault();
      break;
    }
    if (n == 0) break;
    got += n;
  }
  if (!SetFilePointerEx(h, position, nullptr, FILE_BEGIN) && fault == HostFault::none) {
    fault = LastFault();
  }
  return fault;
}

HostFault WriteAll(int handle, const char* bytes, std::size_t count, std::size_t& stored) {
  stored = 0;
  const HANDLE h = HandleOf(handle);
  while (stored < count) {
    DWORD n = 0;
    if (!WriteFile(h, bytes + stored, PerCall(count - stored), &n, nullptr)) return LastFault();
    if (n == 0) return HostFault::noSpace;
    stored += n;
  }
  return HostFault::none;
}

HostFault SeekTo(int handle, std::uint64_t offset) {
  LARGE_INTEGER to;
  to.QuadPart = static_cast<LONGLONG>(offset);
  return SetFilePointerEx(HandleOf(handle), to, nullptr, FILE_BEGIN) ? HostFault::none
                                                                     : LastFault();
}

HostFault CutToStart(int handle) {
  const HANDLE h = HandleOf(handle);
  // A device or a pipe holds nothing to cut, and cannot be cut or sought.
  if (GetFileType(h) != FILE_TYPE_DISK) return HostFault::none;
  const HostFault fault = SeekTo(handle, 0);
  if (fault != HostFault::none) return fault;
  return SetEndOfFile(h) ? HostFault::none : LastFault();
}

HostFault ReserveSpace(int handle, std::uint64_t size) {
  return SetAllocation(HandleOf(handle), size);
}

HostFault GiveBackReserve(int handle) {
  const HANDLE h = HandleOf(handle);
  LARGE_INTEGER size;
  if (!GetFileSizeEx(h, &size)) return LastFault();
  return SetAllocation(h, static_cast<std::uint64_t>(size.QuadPart));
}

HostFault ShareBlocks(int, int, std::uint64_t, std::uint64_t, std::uint64_t& shared) {
  // ReFS can share clusters (FSCTL_DUPLICATE_EXTENTS_TO_FILE), NTFS cannot;
  // the day copy is written on Windows.
  shared = 0;
  return HostFault::other;
}

HostFault CloseHandle(int handle) {
  const HANDLE h = HandleOf(handle);
  if (h == INVALID_HANDLE_VALUE) return HostFault::other;
  Handles()[static_cast<std::size_t>(handle)] = INVALID_HANDLE_VALUE;
  return ::CloseHandle(h) ? HostFault::none : LastFault();
}

HostFault SyncPath(const std::string& path) {
  const std::wstring system = SystemPath(path);
  if (system.empty()) return HostFault::nameTooLong;
  const DWORD attributes = GetFileAttributesW(system.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return LastFault();
  // NTFS keeps a directory's entries in its own journal: nothing to flush.
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return HostFault::none;
  HANDLE handle;
  HostFault fault = Open(path, GENERIC_WRITE, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, handle);
  if (fault != HostFault::none) return fault;
  if (!FlushFileBuffers(handle)) fault = LastFault();
  ::CloseHandle(handle);
  return fault;
}

HostFault SyncHandle(int handle) {
  const HANDLE h = HandleOf(handle);
  // Only a file on a disk keeps buffers of its own.
  if (GetFileType(h) != FILE_TYPE_DISK) return HostFault::none;
  return FlushFileBuffers(h) ? HostFault::none : LastFault();
}

HostFault RemoveFile(const std::string& path) {
  const std::wstring system = SystemPath(path);
  if (system.empty()) return HostFault::nameTooLong;
  return DeleteFileW(system.c_str()) ? HostFault::none : LastFault();
}

HostFault RenameOver(const std::string& from, const std::string& to) {
  const std::wstring source = SystemPath(from);
  const std::wstring target = SystemPath(to);
  if (source.empty() || target.empty()) return HostFault::nameTooLong;
  return MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
             ? HostFault::none
             : LastFault();
}

HostFault ResolvePath(const std::string& path, std::string& resolved) {
  resolved.clear();
  HostFault fault;
  const DWORD attributes = AttributesOf(path, fault);
  if (fault != HostFault::none) return fault;
  // A name that is no symbolic link (nor junction) is its own file; it keeps
  // the form the file layer gave it.
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    resolved = path;
    return HostFault::none;
  }
  HANDLE handle;
  fault = Open(path, FILE_READ_ATTRIBUTES, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, handle);
  if (fault != HostFault::none) return fault;
  std::wstring final(MAX_PATH, L'\0');
  DWORD size = GetFinalPathNameByHandleW(handle, final.data(), static_cast<DWORD>(final.size()),
                                         FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (size >= final.size()) {
    final.resize(size + 1);
    size = GetFinalPathNameByHandleW(handle, final.data(), static_cast<DWORD>(final.size()),
                                     FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  }
  if (size == 0 || size >= final.size()) fault = LastFault();
  ::CloseHandle(handle);
  if (fault != HostFault::none) return fault;
  final.resize(size);
  // \\?\C:\... back to C:\..., the form the other calls here take.
  if (final.rfind(L"\\\\?\\UNC\\", 0) == 0) {
    final = L"\\\\" + final.substr(8);
  } else if (final.rfind(L"\\\\?\\", 0) == 0) {
    final = final.substr(4);
  }
  bool exact = true;
  resolved = windows::OemFromWide(final, &exact);
  if (!exact) {
    resolved.clear();
    return HostFault::nameTooLong;
  }
  return HostFault::none;
}

HostFault CheckWritable(const std::string& path) {
  HostFault fault;
  const DWORD attributes = AttributesOf(path, fault);
  if (fault != HostFault::none) return fault;
  // The read-only attribute refuses writing to everyone, also where the
  // account may write whatever it likes.
  if (attributes & FILE_ATTRIBUTE_READONLY) return FaultOf(ERROR_ACCESS_DENIED);
  // What the access list, a share or the medium allows shows only in an open
  // for writing, which changes nothing.
  HANDLE handle;
  fault = Open(path, GENERIC_WRITE, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, handle);
  if (fault == HostFault::none) ::CloseHandle(handle);
  return fault;
}


}  // namespace kormel::platform
