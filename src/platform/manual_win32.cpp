#include "platform/manual.h"

namespace kormel::platform {

// The package puts the manual as KORMEL.TXT beside kormel.exe.
std::string_view ManualName() { return "KORMEL.TXT"; }
std::string_view ManualFilesPart() { return "KORMEL.TXT"; }

}  // namespace kormel::platform
