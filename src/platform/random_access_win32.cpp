// Windows implementation of the archiver's file primitives.
#include "platform/random_access.h"

#include "platform/windows_api.h"

#include <algorithm>

#include "platform/windows_files.h"

namespace kormel::platform {
HostFault WriteAt(int handle, std::uint64_t offset, const char* bytes, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    // The 1 GiB cap also keeps the count within a DWORD, which a 64-bit size could overflow.
    const DWORD step = static_cast<DWORD>(std::min<std::size_t>(count - done, std::size_t{1} << 30));
    OVERLAPPED at{};
    const std::uint64_t where = offset + done;
    // The offset travels in two halves: 5 GiB is 0x140000000, so OffsetHigh is 1 and Offset
    // 0x40000000.
    at.Offset = static_cast<DWORD>(where);
    at.OffsetHigh = static_cast<DWORD>(where >> 32);
    DWORD wrote = 0;
    if (!WriteFile(HandleOf(handle), bytes + done, step, &wrote, &at)) return LastFault();
    // A successful write of nothing would leave `done` unchanged and the loop endless, so it is
    // reported as a full disk.
    if (wrote == 0) return FaultOf(ERROR_DISK_FULL);
    done += wrote;
  }
  return HostFault::none;
}

HostFault CutTo(int handle, std::uint64_t size) {
  FILE_END_OF_FILE_INFO end;
  // The end is set through the handle directly, without first moving the file position there.
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
  return SetFileInformationByHandle(HandleOf(handle), FileEndOfFileInfo, &end, sizeof end) ? HostFault::none
                                                                                             : LastFault();
}

HostFault TryLock(int handle) {
  return TakeLivenessLock(HandleOf(handle), kRunLockHigh, kRunLockLow) ? HostFault::none : LastFault();
}

HostFault ReopenHoldingLocks(int& handle, Access access) {
  const HANDLE old = HandleOf(handle);
  const DWORD wanted = access == Access::read    ? GENERIC_READ
                       : access == Access::write ? GENERIC_WRITE
                                                 : GENERIC_READ | GENERIC_WRITE;
  // Opens the same file from the handle, not by name, so a rename in between cannot lead to
  // another file. All sharing is allowed because the old handle is still open and its access must
  // fit the new share mode.
  const HANDLE fresh =
      ReOpenFile(old, wanted, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0);
  // The old handle is untouched at this point, so on failure the caller keeps it together with its
  // locks.
  if (fresh == INVALID_HANDLE_VALUE) return LastFault();
  // Each lock the old handle holds passes before it is closed; one it does
  // not hold is another process's, and stays that.
  static_cast<void>(PassLivenessLock(fresh, kRunLockHigh, kRunLockLow));
  // The results are dropped because a handle need not hold both locks; failing to pass one is no
  // failure of the reopening.
  static_cast<void>(PassLivenessLock(fresh, kTemporaryLockHigh, kTemporaryLockLow));
  const int kept = Keep(fresh);
  // Closed only after the passing, since closing the old handle first would free its locks for a
  // moment. `handle` changes last, so the caller ends with the new number.
  Disregard(CloseHandle(handle));
  handle = kept;
  return HostFault::none;
}

HostFault StatName(const std::string& path, FileStatus& status, bool& isLink) {
  status = FileStatus{};
  isLink = false;
  // The name itself, a reparse point not followed; opened for its
  // attributes only, so that its volume and file index are had too.
  HANDLE opened;
  // FILE_FLAG_BACKUP_SEMANTICS is needed for a directory to be opened at all.
  if (const HostFault fault = Open(path, FILE_READ_ATTRIBUTES, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, opened);
      fault != HostFault::none)
    return fault;
  BY_HANDLE_FILE_INFORMATION info;
  const bool known = GetFileInformationByHandle(opened, &info) != 0;
  // The error is taken at once, before the calls below can replace it.
  const HostFault fault = known ? HostFault::none : LastFault();
  const int handle = Keep(opened);
  // StatHandle takes a handle number, hence Keep above. From there CloseHandle is reached whether
  // or not the queries succeeded.
  const HostFault stat = known ? StatHandle(handle, status) : fault;
  Disregard(CloseHandle(handle));
  if (stat != HostFault::none) return stat;
  isLink = (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  // Set after StatHandle, so the raw attributes of the name itself are what `permissions` ends up
  // with.
  status.permissions = info.dwFileAttributes;
  return HostFault::none;
}

HostFault CreatePrivate(const std::string& path, int& handle) {
  handle = -1;
  HANDLE created = INVALID_HANDLE_VALUE;
  // CREATE_NEW fails when the name is taken, checking and creating in one step. `handle` stays -1
  // unless this succeeds.
  const HostFault fault = Open(path, GENERIC_READ | GENERIC_WRITE, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, created);
  if (fault == HostFault::none) handle = Keep(created);
  return fault;
}

bool OwnedByRunUserOrAdministrator(const FileStatus&) { return true; }

}  // namespace kormel::platform
