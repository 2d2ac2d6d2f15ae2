// The archiver's own directory beside an archive, for a program that works
// on names (ARJ): made 0700 at a name no one else can have taken, and
// holding a locked file for as long as its run lives, so that a later run
// tells a killed run's leftover from a live one's by the lock, never by a
// process number. It lies beside the archive so that a second name of the
// archive can be made in it, and its result renamed over the archive.
#pragma once

#include <string>

#include "archive/host_file.h"

namespace kormel::archive {

class WorkDirectory {
 public:
  WorkDirectory() = default;
  WorkDirectory(WorkDirectory&&) = delete;
  WorkDirectory& operator=(WorkDirectory&&) = delete;
  /// Removes the directory and all it holds.
  ~WorkDirectory();

  /// Makes the directory beside the archive at `archivePath`; its paths
  /// are absolute.
  void Make(const std::string& archivePath);
  bool made() const { return !path_.empty(); }
  /// The host path of `leaf` in the directory (or a folder of it).
  std::string At(const std::string& leaf) const { return Beside(path_, leaf); }
  /// A folder of the directory, made empty anew.
  std::string Folder(const std::string& leaf);

 private:
  std::string path_;
  HostFile live_;
};

/// Removes what `path`, a directory or a file, holds and then itself,
/// down one level of folders: as a work directory is laid out.
void RemoveWorkTree(const std::string& path);

/// Removes the work directories of killed runs in `directory`: only
/// directories of the run's user (or root), of the work name's form, whose
/// liveness lock no live run holds. Anything else stays.
void RemoveDeadWorkDirectories(const std::string& directory);

}  // namespace kormel::archive
