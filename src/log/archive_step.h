// Everything the run does after the pass over the mailer log: archiving the
// day copy, deleting the mailer log when asked to, and the maintenance batch.
#pragma once

#include "base/run_date.h"
#include "base/settings.h"
#include "log/log_splitter.h"
#include "platform/console.h"

namespace kormel::log {

/// Archives the day copy, deletes the mailer log when asked to, and runs the
/// maintenance batch on its day.
void ArchiveAndMaintain(base::RunSettings& settings, const base::RunDate& date,
                        const SplitOutcome& split, platform::Console& screen);

}  // namespace kormel::log
