// Files that stand in for others until they take their place, and the
// links a run may follow, in directories that other accounts may write.
//
// A run writes a file anew through a temporary file beside it, which takes
// the file's place in one rename. What another account may have put in the
// directory must never stop that, read it, or make the run write elsewhere:
// the temporary file gets a name no earlier run or account can have taken
// (created exclusively, retried on a clash), no access for others from its
// creation, and it carries a lock for as long as its run lives, so that the
// next run can tell a killed run's leftover from a live one's file without
// a process number. The layers above (day files, the archiver's archives,
// journals and work files) use these and no other way to make such names.
#pragma once

#include <cstdint>
#include <string>

#include "platform/file_system.h"

namespace kormel::platform {

/// A temporary file of this run, open for reading and writing.
struct TemporaryFile {
  std::string path;  ///< its host path: never shown to the sysop
  int handle = -1;
};

/// Creates a temporary file beside the host path `path` (in the same
/// directory, so that it can be renamed over it), named for it by
/// TemporaryLeaf, readable and writable by this run's user alone, and locked
/// as live until its handle is closed. A name that is taken is passed over
/// for another. A refusal says why the directory would not take a file
/// (noSpace for a full directory), and nothing is left behind.
HostFault CreateTemporaryBeside(const std::string& path, TemporaryFile& temp);

/// Removes, beside the host path `path`, the temporary files that runs
/// killed before they finished left for any file of the same stem (the leaf
/// up to its last dot: FDLOG.076 and FDLOG.075 share FDLOG): only regular
/// files, of this run's user or the administrator, of TemporaryLeaf's form,
/// whose lock no live run holds. Anything else is left alone. Nothing here
/// fails a run: what cannot be removed stays, and a new temporary name
/// never clashes with it.
void RemoveDeadTemporaries(const std::string& path);

/// Gives the file open at `handle` the owner and group of `like` (POSIX),
/// before it takes the place of the file `like` describes; accessDenied when
/// this run may not give the file that owner (an ordinary user replacing
/// another user's file), so that the old file is kept rather than taken
/// from its owner. On Windows the folder's inherited access list holds, and
/// this always succeeds.
HostFault GiveOwnerOf(int handle, const FileStatus& like);

/// Gives the file open at `handle` the access of `like` (the permission bits
/// on POSIX), or when `like` does not exist what a newly created file gets
/// (0666 less the process's umask). Called last before the rename, so that
/// no one else may read the file while it is being written.
HostFault GiveAccessOf(int handle, const FileStatus& like);

/// The file that the host path `path` names once the links at its last
/// component are followed, by the rule of OpenExisting: `path` itself when
/// it is no link, foreignLink at a link of another account. Where the file
/// must be replaced or deleted, this is the name to do it at: renaming over
/// or removing a name never follows a link there.
HostFault FollowOwnLinks(const std::string& path, std::string& target);

}  // namespace kormel::platform
