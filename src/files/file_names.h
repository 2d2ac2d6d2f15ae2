// Completing and checking a file name.
//
// Every name the program opens or deletes is first made into a full path on
// drive C: (the root of the host's file system). The completed name, upper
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
  std::string key;                      ///< "C:\LOGS\FDLOG.076": upper case, backslashes
  std::vector<std::string> components;  ///< from the root down, in the case written
};

/// Whether * and ? may stand in the last component.
enum class Wildcards { refused, allowed };

/// Whether the completed name must keep to the 129 characters of the
/// program's own file rules, or only to what the host can reach.
enum class Length { limited, host };

/// Completes `name` against `currentDirectory` (an absolute host path) and
/// checks it; a name that breaks the rules raises 52, 64 or 68.
CompletedName CompleteName(std::string_view name, Wildcards wildcards,
                           const std::string& currentDirectory);

/// The same, against the process's working directory.
CompletedName CompleteName(std::string_view name, Wildcards wildcards,
                           Length length = Length::limited);

/// Upper-cases a to z and nothing else.
std::string UpperCase(std::string_view text);

}  // namespace kormel::files
