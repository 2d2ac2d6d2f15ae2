// For the Windows platform files only: the program's handle numbers, the
// sorting of Win32 error codes and the open that every file call here uses.
#pragma once

#include <string>

#include "platform/file_system.h"
#include "platform/windows_api.h"

namespace kormel::platform {

/// Sorts the Win32 error code `error`, and keeps it as the latest refusal's.
HostFault FaultOf(DWORD error);
/// FaultOf(GetLastError()).
HostFault LastFault();
/// The program's number for a Win32 handle, which it now owns.
int Keep(HANDLE handle);
/// The Win32 handle of a program's number; INVALID_HANDLE_VALUE for none.
HANDLE HandleOf(int handle);
/// CreateFileW of a program's path, sharing read, write and delete.
HostFault Open(const std::string& path, DWORD access, DWORD disposition, DWORD flags,
               HANDLE& handle);

/// Where the liveness locks lie: far beyond any end a file reaches, so that
/// they stand in the way of no read or write of its bytes. A run's lock on
/// a file it works on (TryLock), and a temporary file's own.
constexpr DWORD kRunLockHigh = 0x7FFFFFFF;
constexpr DWORD kRunLockLow = 0xFFFFFFF0;
constexpr DWORD kTemporaryLockHigh = 0x7FFFFFFF;
constexpr DWORD kTemporaryLockLow = 0;

/// The liveness lock of a file at `high`:`low` and the byte after it,
/// taken without waiting. A live holder holds one of the two bytes (two, so
/// that the lock can pass from one handle of the file to another without a
/// moment in which it is free); taking it needs both free and keeps the
/// first.
bool TakeLivenessLock(HANDLE handle, DWORD high, DWORD low);
/// Takes on `to` the liveness lock at `high`:`low` that another handle of
/// the same file holds, before that handle is closed; false when no byte of
/// it could be had (then the other handle held none).
bool PassLivenessLock(HANDLE to, DWORD high, DWORD low);

/// none when the file open at `handle` (opened without following a reparse
/// point) is no reparse point, or one that this run's user, the
/// administrators or the system own; foreignLink otherwise.
HostFault CheckLinkOwner(HANDLE handle);

}  // namespace kormel::platform
