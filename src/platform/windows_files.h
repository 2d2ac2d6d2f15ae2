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

/// none when the file open at `handle` (opened without following a reparse
/// point) is no reparse point, or one that this run's user, the
/// administrators or the system own; foreignLink otherwise.
HostFault CheckLinkOwner(HANDLE handle);

}  // namespace kormel::platform
