// What the configuration items mean: the switches, the archiver and its
// period, and the maintenance day, read from the items as they were given.
#pragma once

#include "base/settings.h"

namespace kormel::run {

/// Fills the interpreted fields from the items; raises 6 or 13 for item 8.
void InterpretSettings(base::RunSettings& settings);

}  // namespace kormel::run
