// The error numbers that host refusals raise, by operation and open mode,
// and the words that describe them.
#pragma once

#include <string>
#include <string_view>

#include "base/failure.h"
#include "files/channels.h"
#include "platform/file_system.h"

namespace kormel::files {

/// The number for a refused open of an existing file.
base::ErrorNumber OpenRefusal(platform::HostFault fault, OpenMode mode);
/// Raises, for a failed status check of the file at `path` open in `mode`,
/// what opening it in that mode raises for the same fault.
[[noreturn]] void RaiseStatusRefusal(platform::HostFault fault, OpenMode mode,
                                     const std::string& path);
/// The number for a refused create of a missing file (output and append mode).
base::ErrorNumber CreateRefusal(platform::HostFault fault, OpenMode mode);
/// The number for a refused read, write (other than a full disk) or close.
base::ErrorNumber TransferRefusal(platform::HostFault fault);
/// The number for a refused deletion: 75 for refused access, 53 for any
/// other refusal that is not the device's own.
base::ErrorNumber DeletionRefusal(platform::HostFault fault);

/// What an open in `mode` was doing, for a failure's description:
/// "cannot open", "cannot create", "cannot append to".
std::string_view OpenDoing(OpenMode mode);

/// A refusal by the host: `doing` to `path`, in the host's words for `fault`.
base::FailureDescription Refused(std::string_view doing, std::string path, platform::HostFault fault);

}  // namespace kormel::files
