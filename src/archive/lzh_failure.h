// How the LZH code reports an archive it cannot read: a header or packed data
// that breaks the format, a sum that does not match, a member too large.
#pragma once

#include <string>

namespace kormel::archive {

/// Raises the failure for an LZH archive that is damaged, cannot be read or
/// cannot hold what it is given, saying why; the caller's FailureSubject
/// names the archive.
[[noreturn]] void RaiseLzhFailure(std::string reason);

}  // namespace kormel::archive
