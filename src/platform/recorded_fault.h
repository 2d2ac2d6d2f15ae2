// For the platform files only: the file primitives' record of the latest
// refusal, which ReasonOf reads, and the table of Win32 handles behind the
// program's small handle numbers, shared with the platform files that add
// primitives of their own.
#pragma once

#include "platform/file_system.h"

namespace kormel::platform {

#ifdef _WIN32
/// Sorts a Win32 error code and records it for ReasonOf.
HostFault RecordedFault(unsigned long code);
/// The Win32 handle behind a handle number; INVALID_HANDLE_VALUE for none.
void* SystemHandleOf(int handle);
/// Gives an open Win32 handle a handle number.
int KeepSystemHandle(void* handle);
#else
/// Sorts an errno value and records it for ReasonOf.
HostFault RecordedFault(int code);
#endif

}  // namespace kormel::platform
