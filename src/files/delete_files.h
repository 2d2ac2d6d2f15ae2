// Deleting the files that a name or a pattern matches.
//
// The last component may hold * (any run of characters) and ? (one
// character), matched without regard to case. Only regular files match;
// a name that begins with a dot is hidden and never matches a pattern. A
// name without wildcards is the one file the case-blind lookup finds for it,
// hidden or not; when that is a symbolic link, the file it leads to.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace kormel::files {

/// Deletes one match in place of the plain removal, given its host path (a
/// link's target) and its status; raising keeps the file. What it raises is
/// described as a failure to delete that file, with the reason it gives.
using Removal = std::function<void(const std::string& path, const platform::FileStatus& status)>;

/// Deletes every match, in name order, each by `removal` when one is given.
/// No match, or no such directory, raises 53; a match open on a channel 55;
/// a read-only match (no write bit, for every user) or a refused deletion 75.
/// Matches deleted before a failure stay deleted.
void DeleteFiles(std::string_view name, const Removal& removal = {});

/// True when `name` matches `pattern` (* and ?), a to z folded.
bool MatchesPattern(std::string_view pattern, std::string_view name);

}  // namespace kormel::files
