// Windows implementation of the archiver's file primitives.
#include "platform/random_access.h"

#include "platform/windows_api.h"

#include <algorithm>

#include "platform/windows_files.h"
#include "platform/windows_text.h"

namespace kormel::platform {
namespace {

// The byte a run's lock takes: far beyond any file's end, so that the lock
// keeps no one from reading or writing the file's bytes.
constexpr DWORD kLockHigh = 0x7FFFFFFF;
constexpr DWORD kLockLow = 0xFFFFFFF0;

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
    if (!WriteFile(HandleOf(handle), bytes + done, step, &wrote, &at)) return LastFault();
    if (wrote == 0) return FaultOf(ERROR_DISK_FULL);
    done += wrote;
  }
  return HostFault::none;
}

HostFault CutTo(int handle, std::uint64_t size) {
  FILE_END_OF_FILE_INFO end;
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
  return SetFileInformationByHandle(HandleOf(handle), FileEndOfFileInfo, &end, sizeof end) ? HostFault::none
                                                                                             : LastFault();
}

HostFault TryLock(int handle) {
  OVERLAPPED at{};
  at.Offset = kLockLow;
  at.OffsetHigh = kLockHigh;
  return LockFileEx(HandleOf(handle), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)
             ? HostFault::none
             : LastFault();
}

HostFault StatName(const std::string& path, FileStatus& status, bool& isLink) {
  status = FileStatus{};
  isLink = false;
  const std::wstring system = windows::SystemPath(path);
  if (system.empty()) return HostFault::nameTooLong;
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(system.c_str(), GetFileExInfoStandard, &data)) return LastFault();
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
  HANDLE created = INVALID_HANDLE_VALUE;
  const HostFault fault = Open(path, GENERIC_READ | GENERIC_WRITE, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, created);
  if (fault == HostFault::none) handle = Keep(created);
  return fault;
}

bool OwnedByRunUserOrAdministrator(const FileStatus&) { return true; }

}  // namespace kormel::platform
