// The run: one fixed sequence of steps and the screen dialogue around them.
#pragma once

#include <string_view>

#include "platform/console.h"

namespace kormel::driver {

/// Runs kormel once for the given command tail; gives the exit status, 0.
int RunOnce(std::string_view commandTail, platform::Console& screen);

}  // namespace kormel::driver
