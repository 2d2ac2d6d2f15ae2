// Deleting a file only while it is still the file that was read and no other
// process holds it open: a mail program that goes on writing into a deleted
// log loses every line it writes after.
#pragma once

#include <string>

#include "platform/file_system.h"

namespace kormel::platform {

/// What became of a file that DeleteUnheld was asked to delete.
enum class UnheldDeletion {
  deleted,   ///< it was the file seen, nobody held it, and it is gone
  changed,   ///< another file stands at the path, or one of another size or time: kept
  heldOpen,  ///< another process has it open, or began to open it meanwhile: kept
  gone,      ///< no file stands at the path any more
  leftover,  ///< a run stopped in the middle of a deletion left the file `where` beside it: kept
  refused,   ///< the host refused a step, for `fault`: kept
};

/// What DeleteUnheld did, with what the layer above needs to say so.
struct UnheldDeletionResult {
  UnheldDeletion outcome = UnheldDeletion::refused;
  HostFault fault = HostFault::none;
  /// A leftover's path; or, when the file could not be put back at its own
  /// name (a new file was created there meanwhile), the path it stands at now.
  std::string where;
};

/// A result with nothing to name.
inline UnheldDeletionResult OutcomeOf(UnheldDeletion outcome, HostFault fault = HostFault::none) {
  UnheldDeletionResult result;
  result.outcome = outcome;
  result.fault = fault;
  return result;
}

/// Deletes the regular file at `path` (no link: its target is named) only if
/// it is the file `seen` (identity, size and modification time) and no other
/// process has it open or is opening it. On Linux a write lease tells that,
/// on Windows an open for deletion that shares reading only; where the host
/// can tell nothing (a file system without leases, another user's file) the
/// identity alone decides.
UnheldDeletionResult DeleteUnheld(const std::string& path, const FileStatus& seen);

}  // namespace kormel::platform
