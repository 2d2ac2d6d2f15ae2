// Where the archiver looks for 7-Zip, and in which order: decided here from
// what the host tells, so that the order is the same on every system.
#pragma once

#include <string>
#include <vector>

#include "platform/seven_zip_host.h"

namespace kormel::archive {

/// What the host tells of where 7-Zip may be.
struct SevenZipHost {
  /// The folders of the search path, in its order.
  std::vector<std::string> searchPath;
  /// The archiver's own folder: kormel's libexec folder, or any other.
  std::string programFolder;
  /// The values of ProgramFiles and ProgramFiles(x86), where set.
  std::vector<std::string> programFiles;
  /// The folders 7-Zip's installer recorded.
  std::vector<std::string> installed;
};

/// The folders looked in, in order, each once: the search path's, kormel's
/// folder and its libexec folder (the archiver's own folder is libexec, or
/// it stands on its own with libexec below it), 7-Zip beneath each program
/// files folder, then the installer's record.
std::vector<std::string> SevenZipFolders(const SevenZipHost& host);

/// The programs tried, in order: in each folder in turn, every name of
/// `names` in its order, or only those that read every format when
/// `everyFormat` is asked for.
std::vector<std::string> SevenZipCandidates(const std::vector<std::string>& folders,
                                            const std::vector<platform::SevenZipName>& names, bool everyFormat);

}  // namespace kormel::archive
