// Windows: an open for deletion that shares reading only. It fails with a
// sharing violation while another program has the file open for writing or
// deleting, and while it is held no other program may open it so; the file
// is then deleted through that very handle, so that nothing can come between
// the check and the deletion.
#include "platform/unheld_deletion.h"

#include "platform/windows_api.h"
#include "platform/windows_text.h"

namespace kormel::platform {
namespace {

// 100-nanosecond steps from 1601 to 1970.
constexpr std::int64_t kEpochSteps = 116444736000000000;

std::uint64_t Join(DWORD high, DWORD low) {
  return (static_cast<std::uint64_t>(high) << 32) | low;
}

// The identity the file primitives give a handle's status: the volume serial
// number and the file index, with the size and the last-write time.
bool SameFile(const BY_HANDLE_FILE_INFORMATION& info, const FileStatus& seen) {
  const auto steps = static_cast<std::int64_t>(
      Join(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime));
  return (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0 &&
         info.dwVolumeSerialNumber == seen.device &&
         Join(info.nFileIndexHigh, info.nFileIndexLow) == seen.inode &&
         Join(info.nFileSizeHigh, info.nFileSizeLow) == seen.size &&
         (steps - kEpochSteps) * 100 == seen.modifiedNs;
}

UnheldDeletionResult Refused() {
  return OutcomeOf(UnheldDeletion::refused, FaultOfHostCode(GetLastError()));
}

}  // namespace

UnheldDeletionResult DeleteUnheld(const std::string& path, const FileStatus& seen) {
  const std::wstring system = windows::SystemPath(path);
  if (system.empty()) return OutcomeOf(UnheldDeletion::refused, HostFault::nameTooLong);
  // The path names the file itself; a link put there meanwhile is opened as
  // the link, and is not the file seen.
  const HANDLE handle =
      CreateFileW(system.c_str(), DELETE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                  OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    switch (GetLastError()) {
      case ERROR_SHARING_VIOLATION: return OutcomeOf(UnheldDeletion::heldOpen);
      case ERROR_FILE_NOT_FOUND: return OutcomeOf(UnheldDeletion::gone);
      default: return Refused();
    }
  }
  UnheldDeletionResult result = OutcomeOf(UnheldDeletion::deleted);
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) {
    result = Refused();
  } else if (!SameFile(info, seen)) {
    result = OutcomeOf(UnheldDeletion::changed);
  } else {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    if (!SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition)) {
      result = Refused();
    }
  }
  // The file goes when its last handle closes: this one, since nobody else
  // may hold it for writing or deleting.
  ::CloseHandle(handle);
  return result;
}

}  // namespace kormel::platform
