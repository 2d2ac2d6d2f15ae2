// Where a sysop reads kormel's manual on this system, for the few texts
// that point there.
#pragma once

#include <string_view>

namespace kormel::platform {

/// How the manual is opened: a command or a file name.
std::string_view ManualName();

/// The manual's part on the files kormel reads and writes.
std::string_view ManualFilesPart();

}  // namespace kormel::platform
