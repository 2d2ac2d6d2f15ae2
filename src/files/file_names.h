// Completing and checking a file name.
//
// Every name the program opens or deletes is first made into a full path on
// a drive of the host (platform/host_shape.h says which drives there are). The completed name, upper
// cased, is the key by which two channels are found to hold the same file;
// the components keep the case in which they were written, so that a file
// that must be created gets the name the configuration gave it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kormel::files {

/// A name completed to a full path.
struct CompletedName {
  char drive = 'C';                     ///< the drive letter, upper case
  std::string key;                      ///< "C:\LOGS\FDLOG.076": upper case, backslashes
  std::vector<std::string> components;  ///< from the root down, in the case written
};

/// Whether * and ? may stand in the last component.
enum class Wildcards { refused, allowed };

/// Whether the completed name must keep to the 129 characters of the
/// program's own file rules, or only to what the host can reach.
enum class Length { limited, host };

/// Completes `name` against `currentDirectory` (the current directory of
/// every drive, from the drive's root) and checks it; a name that breaks
/// the rules raises 52, 64 or 68, a drive that is not ready 71 or 72.
CompletedName CompleteName(std::string_view name, Wildcards wildcards,
                           const std::string& currentDirectory);

/// The same, against the current directory of the name's drive.
CompletedName CompleteName(std::string_view name, Wildcards wildcards,
                           Length length = Length::limited);

}  // namespace kormel::files
