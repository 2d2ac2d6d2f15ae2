// For the POSIX platform files only: the sorting of the host's error codes
// into HostFault, which also keeps the code for ReasonOf.
#pragma once

#include "platform/file_system.h"

namespace kormel::platform {

/// Sorts the error code `err`, and keeps it as the latest refusal's.
HostFault FaultOf(int err);

}  // namespace kormel::platform
