/*
 * Points sysops on POSIX to the man page, FILES section included.
 */
#include "platform/manual.h"

namespace kormel::platform {

std::string_view ManualName() { return "man kormel"; }
std::string_view ManualFilesPart() { return "man kormel, FILES"; }

}  // namespace kormel::platform
