// The configuration file "kormel" + selector + ".cfg" and its nine items.
#pragma once

#include "base/settings.h"

namespace kormel::run {

inline constexpr int kConfigurationChannel = 1;

/// Reads the first nine items of the selected configuration file into
/// `settings.items`; nothing behind the ninth is read.
void ReadConfiguration(base::RunSettings& settings);

}  // namespace kormel::run
