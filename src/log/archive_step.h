// Everything the run does after the pass over the mailer log: archiving the
// day copy, deleting the mailer log when asked to, and the maintenance batch.
#pragma once

#include "log/log_splitter.h"
#include "platform/console.h"
#include "run/run_date.h"
#include "run/settings.h"

namespace kormel::log {

void ArchiveStep(run::RunSettings& settings, const run::RunDate& date, const SplitOutcome& split,
                 platform::Console& screen);

}  // namespace kormel::log
