// For the POSIX platform files only: the sorting of the host's error codes
// into HostFault, which also keeps the code for ReasonOf, and what a stat
// tells put into a FileStatus.
#pragma once

#include <sys/stat.h>

#include "platform/file_system.h"

namespace kormel::platform {

/// Sorts the error code `err`, and keeps it as the latest refusal's.
HostFault FaultOf(int err);

/// Fills `status` from what a stat of an existing file gave.
void FillStatus(const struct stat& st, FileStatus& status);

}  // namespace kormel::platform
