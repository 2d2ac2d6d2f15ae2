// Windows implementation of the archiver's file primitives.
#include "platform/random_access.h"

#include "platform/windows_api.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "platform/recorded_fault.h"
#include "platform/windows_text.h"

namespace kormel::platform {
namespace {

HANDLE HandleOf(int handle) { return static_cast<HANDLE>(SystemHandleOf(handle)); }

HostFault Last() { return RecordedFault(GetLastError()); }

// The byte a run's lock takes: far beyond any file's end, so that the lock
// keeps no one from reading or writing the file's bytes.
constexpr DWORD kLockHigh = 0x7FFFFFFF;
constexpr DWORD kLockLow = 0xFFFFFFF0;

DWORD DesiredAccess(Access access) {
  switch (access) {
    case Access::read: return GENERIC_READ;
    case Access::write: return GENERIC_WRITE;
    case Access::readWrite: return GENERIC_READ | GENERIC_WRITE;
  }
  return GENERIC_READ;
}

}  // namespace

HostFault WriteAt(int handle, std::uint64_t offset, const char* bytes, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    const DWORD step = static_cast<DWORD>(std::min<std::size_t>(count - done, std::size_t{1} << 30));
    OVERLAPPED at{};
    const std::uint64_t where = offset + done;
    at.Offset = static_cast<DWORD>(where);
    at.OffsetHigh = static_cast<DWORD>(where >> 32);
    DWORD wrote = 0;
    if (!WriteFile(HandleOf(handle), bytes + done, step, &wrote, &at)) return Last();
    if (wrote == 0) return RecordedFault(ERROR_DISK_FULL);
    done += wrote;
  }
  return HostFault::none;
}

HostFault CutTo(int handle, std::uint64_t size) {
  FILE_END_OF_FILE_INFO end;
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
  return SetFileInformationByHandle(HandleOf(handle), FileEndOfFileInfo, &end, sizeof end) ? HostFault::none
                                                                                             : Last();
}

HostFault TryLock(int handle) {
  OVERLAPPED at{};
  at.Offset = kLockLow;
  at.OffsetHigh = kLockHigh;
  return LockFileEx(HandleOf(handle), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)
             ? HostFault::none
             : Last();
}

HostFault OpenPlainFile(const std::string& path, Access access, int& handle, FileStatus& status) {
  handle = -1;
  const std::wstring system = windows::SystemPath(path);
  if (system.empty()) return HostFault::nameTooLong;
  HANDLE opened = CreateFileW(system.c_str(), DesiredAccess(access),
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (opened == INVALID_HANDLE_VALUE) return Last();
  handle = KeepSystemHandle(opened);
  if (const HostFault fault = StatHandle(handle, status); fault != HostFault::none || !status.isRegular) {
    Disregard(CloseHandle(handle));  // refused already
    handle = -1;
    return fault != HostFault::none ? fault : RecordedFault(ERROR_ACCESS_DENIED);
  }
  return HostFault::none;
}

HostFault StatName(const std::string& path, FileStatus& status, bool& isLink) {
  status = FileStatus{};
  isLink = false;
  const std::wstring system = windows::SystemPath(path);
  if (system.empty()) return HostFault::nameTooLong;
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(system.c_str(), GetFileExInfoStandard, &data)) return Last();
  isLink = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  status.exists = true;
  status.isDirectory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  status.isRegular = !status.isDirectory && (data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) == 0;
  status.readOnly = status.isRegular && (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
  status.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  status.permissions = data.dwFileAttributes;
  return HostFault::none;
}

HostFault CreatePrivate(const std::string& path, int& handle) {
  handle = -1;
  const std::wstring system = windows::SystemPath(path);
  if (system.empty()) return HostFault::nameTooLong;
  HANDLE created = CreateFileW(system.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                               nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (created == INVALID_HANDLE_VALUE) return Last();
  handle = KeepSystemHandle(created);
  return HostFault::none;
}

HostFault CreatePrivateDirectory(const std::string& path) {
  const std::wstring system = windows::SystemPath(path);
  if (system.empty()) return HostFault::nameTooLong;
  return CreateDirectoryW(system.c_str(), nullptr) ? HostFault::none : Last();
}

HostFault RemoveDirectory(const std::string& path) {
  const std::wstring system = windows::SystemPath(path);
  if (system.empty()) return HostFault::nameTooLong;
  return RemoveDirectoryW(system.c_str()) ? HostFault::none : Last();
}

HostFault GiveOwnerAndMode(int, const FileStatus&) { return HostFault::none; }

std::uint32_t DefaultPermissions() { return FILE_ATTRIBUTE_NORMAL; }

bool OwnedByRunUserOrAdministrator(const FileStatus&) { return true; }

HostFault RenameNoReplace(const std::string& from, const std::string& to) {
  const std::wstring source = windows::SystemPath(from), target = windows::SystemPath(to);
  if (source.empty() || target.empty()) return HostFault::nameTooLong;
  if (MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) return HostFault::none;
  const DWORD error = GetLastError();
  return RecordedFault(error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? ERROR_LOCK_VIOLATION : error);
}

HostFault LinkFile(const std::string& from, const std::string& to) {
  const std::wstring source = windows::SystemPath(from), target = windows::SystemPath(to);
  if (source.empty() || target.empty()) return HostFault::nameTooLong;
  return CreateHardLinkW(target.c_str(), source.c_str(), nullptr) ? HostFault::none : Last();
}

std::string UniqueNamePart() {
  static std::atomic<unsigned> counter{0};
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  char text[64];
  std::snprintf(text, sizeof text, "%lu.%u.%08lx", static_cast<unsigned long>(GetCurrentProcessId()),
                counter++, static_cast<unsigned long>(now.LowPart));
  return text;
}

}  // namespace kormel::platform
