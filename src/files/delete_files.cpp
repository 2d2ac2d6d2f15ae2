#include "files/delete_files.h"

#include <string>
#include <vector>

#include "base/failure.h"
#include "base/text.h"
#include "files/channels.h"
#include "files/file_names.h"
#include "files/host_path.h"
#include "files/open_faults.h"
#include "platform/safe_files.h"

namespace kormel::files {
namespace {

using platform::HostFault;
using base::RaiseError;
namespace error = base::error;

bool HasWildcards(std::string_view text) {
  return text.find_first_of("*?") != std::string_view::npos;
}

constexpr const char* kDoing = "cannot delete";

// The entries of `directory` that the last component `pattern` names.
std::vector<std::string> Matches(const HostPath& host, const std::string& pattern) {
  if (!HasWildcards(pattern)) {
    // The lookup has found the one file already, also in a directory that
    // may be entered but not listed. A name given in full is meant, hidden
    // or not: only a pattern passes hidden files over.
    platform::FileStatus status;
    if (!host.leafFound ||
        platform::StatPath(host.directory + host.leaf, status) != HostFault::none ||
        !status.isRegular) {
      return {};
    }
    return {host.leaf};
  }
  std::vector<platform::DirectoryEntry> entries;
  if (platform::ListDirectory(host.directory, entries) != HostFault::none) return {};
  std::vector<std::string> matches;
  for (const platform::DirectoryEntry& entry : entries) {
    if (!entry.isRegular || entry.hidden) continue;
    if (MatchesPattern(pattern, entry.name)) {
      matches.push_back(entry.name);
    }
  }
  return matches;
}

}  // namespace

bool MatchesPattern(std::string_view pattern, std::string_view name) {
  // Greedy matching with one point to come back to: the last star seen.
  std::size_t p = 0, n = 0, starAt = std::string_view::npos, resumeAt = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starAt = p++;
      resumeAt = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || base::UpperCaseLetter(pattern[p]) == base::UpperCaseLetter(name[n]))) {
      ++p;
      ++n;
    } else if (starAt != std::string_view::npos) {
      p = starAt + 1;
      n = ++resumeAt;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

void DeleteFiles(std::string_view name, const Removal& removal) {
  const CompletedName completed = CompleteName(name, Wildcards::allowed);
  if (completed.components.empty()) {
    RaiseError(error::kFileNotFound, {kDoing, std::string(name), "No file matches"});
  }
  const HostPath host = FindOnHost(completed);
  if (host.fault != HostFault::none) {
    RaiseError(error::kFileNotFound, Refused(kDoing, ShownPath(completed, host), host.fault));
  }

  const std::string& pattern = completed.components.back();
  const std::vector<std::string> matches = Matches(host, pattern);
  if (matches.empty()) {
    RaiseError(error::kFileNotFound,
               {kDoing, host.directory + (HasWildcards(pattern) ? pattern : host.leaf),
                HasWildcards(pattern) ? "No file matches" : "No such file"});
  }

  const std::string keyDirectory = completed.key.substr(0, completed.key.rfind('\\') + 1);
  const bool named = !HasWildcards(completed.components.back());
  for (const std::string& match : matches) {
    std::string path = host.directory + match;
    // A name given in full that is a link names the file it leads to, the
    // one a program opening the name reads: that file goes, the link stays.
    // Another account's link leads nowhere: nothing is deleted through it.
    HostFault fault = named ? platform::FollowOwnLinks(host.directory + match, path) : HostFault::none;
    if (fault != HostFault::none) {
      RaiseError(DeletionRefusal(fault), Refused(kDoing, host.directory + match, fault));
    }
    platform::FileStatus status;
    fault = platform::StatPath(path, status);
    if (fault != HostFault::none) RaiseError(DeletionRefusal(fault), Refused(kDoing, path, fault));
    if (IsOpen(keyDirectory + base::UpperCase(match), status)) {
      RaiseError(error::kFileAlreadyOpen, {kDoing, path, "The file is open"});
    }
    // A read-only file is refused to every user, root too.
    if (status.readOnly) {
      RaiseError(error::kPathFileAccessError, {kDoing, path, std::string(platform::ReadOnlyReason())});
    }
    if (removal) {
      const base::FailureSubject subject(kDoing, path);
      removal(path, status);
      continue;
    }
    fault = platform::RemoveFile(path);
    if (fault != HostFault::none) RaiseError(DeletionRefusal(fault), Refused(kDoing, path, fault));
  }
}

}  // namespace kormel::files
