// The error numbers that host refusals raise, by operation and open mode.
#pragma once

#include "files/channels.h"
#include "platform/file_system.h"
#include "run/failure.h"

namespace kormel::files {

/// The number for a refused open of an existing file.
run::ErrorNumber OpenRefusal(platform::HostFault fault, OpenMode mode);
/// The number for a refused create of a missing file (output and append mode).
run::ErrorNumber CreateRefusal(platform::HostFault fault, OpenMode mode);
/// The number for a refused read, write (other than a full disk) or close.
run::ErrorNumber TransferRefusal(platform::HostFault fault);
/// The number for a refused deletion: 75 for refused access, 53 for any
/// other refusal that is not the device's own.
run::ErrorNumber DeletionRefusal(platform::HostFault fault);

}  // namespace kormel::files
