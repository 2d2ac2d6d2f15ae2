// The pass over the mailer log.
//
// Every line goes into the day copy FDLOG.<day number>; "!" lines also go
// into the cumulative FDFATAL.ERR under a dated header, and the transfer
// lines into FDTRANS.<day number>. The mailer log itself is only read.
#pragma once

#include "base/run_date.h"
#include "base/settings.h"
#include "log/line_ends.h"
#include "platform/file_system.h"

namespace kormel::log {

namespace channel {
inline constexpr int kMailerLog = 1;
inline constexpr int kFatalErrors = 2;
inline constexpr int kTransmissionHistory = 3;
inline constexpr int kDayCopy = 4;
}  // namespace channel

/// What the splitter saw of the mailer log when it had read it: a later step
/// deletes the log only if it is still the same.
struct SplitOutcome {
  platform::FileStatus mailerLog;
};

/// Makes the pass; all its files are closed when it returns. `lineEnds`
/// sees every byte read of the log, also when the pass fails.
SplitOutcome SplitLog(const base::RunSettings& settings, const base::RunDate& date,
                      LineEndsSeen& lineEnds);

}  // namespace kormel::log
