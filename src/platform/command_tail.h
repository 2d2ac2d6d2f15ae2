// The command tail handed to the program.
#pragma once

#include <string>

namespace kormel::platform {

/// The program's arguments joined with single blanks, as one command tail.
std::string CommandTail(int argc, const char* const* argv);

}  // namespace kormel::platform
