// A program's arguments as the platform's names take them.
#pragma once

#include <string>
#include <vector>

namespace kormel::platform {

/// The arguments after the program's name, in the byte form every name of
/// the platform layer takes: as given on POSIX; on Windows read again from
/// the wide command line and turned into the OEM code page, since the C
/// library's `argv` is in the ANSI one and a name with a letter beyond
/// ASCII would name another file.
std::vector<std::string> ProgramArguments(int argc, const char* const* argv);

}  // namespace kormel::platform
