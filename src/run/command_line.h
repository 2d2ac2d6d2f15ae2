// The command line: at most one character, which picks the configuration file.
#pragma once

#include <string>
#include <string_view>

#include "base/settings.h"
#include "platform/console.h"

namespace kormel::run {

/// The command-line text of a command tail: leading blanks dropped, cut at
/// the first CR or NUL, a to z upper-cased.
std::string CommandLineText(std::string_view tail);

/// Checks the command line. A text of two or more characters is rejected:
/// three screen lines and a rejection record in the error log.
void CheckCommandLine(base::RunSettings& settings, std::string_view tail,
                      platform::Console& screen);

}  // namespace kormel::run
