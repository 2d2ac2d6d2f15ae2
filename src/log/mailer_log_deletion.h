// Deleting the mailer log once its lines are safe: only while it is the file
// the splitter read to its end and no other program holds it open.
#pragma once

#include <string>

#include "base/failure.h"
#include "base/settings.h"
#include "log/log_splitter.h"
#include "platform/unheld_deletion.h"

namespace kormel::log {

/// Why the mailer log was kept, as the run reports it.
struct KeptLog {
  base::ErrorNumber number = 0;
  std::string reason;
};

/// The error number and the reason for a deletion that kept the log; number
/// 0 when the log is gone as it should be.
KeptLog KeptLogOf(const platform::UnheldDeletionResult& result);

/// Deletes the mailer log (item 1) if it is still the file `split` saw and no
/// other program has it open; raises what KeptLogOf gives otherwise.
void DeleteMailerLog(const base::RunSettings& settings, const SplitOutcome& split);

}  // namespace kormel::log
