/*
 * Turns what the host tells into an ordered list of folders, then into the full program paths to
 * try. It works on the strings alone and does not look at the disk; whether a candidate exists is
 * for the caller to find out.
 */
#include "archive/seven_zip_places.h"

#include <algorithm>

#include "archive/host_file.h"
#include "base/text.h"

namespace kormel::archive {
namespace {

void AddOnce(std::vector<std::string>& folders, const std::string& folder) {
  // A folder twice (kormel's own on the Path) is looked in once.
  if (!folder.empty() && std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
}

// The folder above `folder`; empty when it has none.
std::string Parent(std::string folder) {
  while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
  const std::string leaf = BareName(folder);
  // A name as long as the whole path means there was no separator, and so no folder above.
  if (leaf.empty() || leaf.size() == folder.size()) return {};
  // "C:/kormel/libexec" loses the 7 characters of its leaf and leaves "C:/kormel/", whose last
  // separator goes below.
  std::string parent = folder.substr(0, folder.size() - leaf.size());
  // "C:\" and "/" stay whole; any other keeps no separator at its end.
  if (parent.size() > 1 && parent != "/" && !(parent.size() == 3 && parent[1] == ':'))
    parent.pop_back();
  return parent;
}

}  // namespace

std::vector<std::string> SevenZipFolders(const SevenZipHost& host) {
  std::vector<std::string> folders;
  // The first mention fixes a folder's rank, so one that is on the search path keeps that place
  // when it is named again later.
  for (const std::string& folder : host.searchPath) AddOnce(folders, folder);
  if (!host.programFolder.empty()) {
    std::string folder = host.programFolder;
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
    // Compared in upper case, so "LIBEXEC" counts too.
    if (base::UpperCase(BareName(folder)) == "LIBEXEC" && !Parent(folder).empty()) {
      AddOnce(folders, Parent(folder));
      AddOnce(folders, folder);
    } else {
      AddOnce(folders, folder);
      AddOnce(folders, Beside(folder, "libexec"));
    }
  }
  for (const std::string& programFiles : host.programFiles) {
    if (!programFiles.empty()) AddOnce(folders, Beside(programFiles, "7-Zip"));
  }
  for (const std::string& folder : host.installed) AddOnce(folders, folder);
  return folders;
}

std::vector<std::string> SevenZipCandidates(const std::vector<std::string>& folders,
                                            const std::vector<platform::SevenZipName>& names, bool everyFormat) {
  std::vector<std::string> candidates;
  for (const std::string& folder : folders) {
    for (const platform::SevenZipName& name : names) {
      if (everyFormat && !name.readsEveryFormat) continue;
      candidates.push_back(Beside(folder, name.name));
    }
  }
  return candidates;
}

}  // namespace kormel::archive
