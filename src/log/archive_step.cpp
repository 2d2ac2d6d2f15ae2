#include "log/archive_step.h"

namespace kormel::log {

void ArchiveStep(run::RunSettings&, const run::RunDate&, const SplitOutcome&, platform::Console&) {}

}  // namespace kormel::log
