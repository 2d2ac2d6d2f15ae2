#include "log/mailer_log_deletion.h"

#include "files/delete_files.h"
#include "files/open_faults.h"

namespace kormel::log {

using platform::UnheldDeletion;
namespace error = base::error;

namespace {

KeptLog ReasonKept(const platform::UnheldDeletionResult& result) {
  switch (result.outcome) {
    case UnheldDeletion::deleted: return {};
    case UnheldDeletion::changed:
      return {error::kPermissionDenied, "The mail program has changed it since it was read"};
    case UnheldDeletion::heldOpen: return {error::kPermissionDenied, "Another program has it open"};
    case UnheldDeletion::gone: return {error::kFileNotFound, "No such file"};
    case UnheldDeletion::leftover:
      // Those lines may be in no day copy yet: no later log goes until the
      // sysop has looked at them.
      return {error::kPathFileAccessError,
              "A run stopped while it deleted the log left " + result.where +
                  "; put its lines back into the log or remove it"};
    case UnheldDeletion::refused:
      return {files::DeletionRefusal(result.fault), platform::ReasonOf(result.fault)};
  }
  return {error::kPathFileAccessError, "The deletion failed"};
}

}  // namespace

KeptLog KeptLogOf(const platform::UnheldDeletionResult& result) {
  KeptLog kept = ReasonKept(result);
  // A log that could not go back to its name (a program created a new one
  // there meanwhile) holds its lines where it stands now: the sysop must
  // know where.
  if (result.outcome != UnheldDeletion::leftover && !result.where.empty()) {
    kept.reason += "; it is kept as " + result.where;
  }
  return kept;
}

void DeleteMailerLog(const base::RunSettings& settings, const SplitOutcome& split) {
  const platform::FileStatus& seen = split.mailerLog;
  files::DeleteFiles(settings.mailerLog(), [&seen](const std::string& path,
                                                   const platform::FileStatus&) {
    const KeptLog kept = KeptLogOf(platform::DeleteUnheld(path, seen));
    if (kept.number != 0) base::RaiseError(kept.number, base::Because(kept.reason));
  });
}

}  // namespace kormel::log
