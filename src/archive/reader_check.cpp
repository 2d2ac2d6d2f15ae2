/*
 * Finds a 7-Zip program and lets it judge a written archive. The places come from the environment
 * and the platform, are put in order by SevenZipFolders and SevenZipCandidates, and the first
 * candidate that is a regular file is taken. For the check, the child's listing goes into a work
 * file, is read back whole and is searched by SizesListed; whatever does not fit ends in Refuse.
 */
#include "archive/reader_check.h"

#include <sstream>
#include <vector>

#include "archive/host_file.h"
#include "archive/seven_zip_places.h"
#include "archive/work_names.h"
#include "platform/file_system.h"
#include "platform/interpreter.h"
#include "platform/process.h"
#include "platform/seven_zip_host.h"

namespace kormel::archive {
namespace {

// The listing is held in memory in one piece, so its length is limited before it is read.
constexpr std::uint64_t kLongestListing = 64 * 1024 * 1024;

std::string ValueOf(const std::vector<std::string>& environment, std::string_view name) {
  const auto at = platform::FindEnvironmentEntry(environment, name);
  if (!at) return {};
  const std::string& entry = environment[*at];
  // Cuts at the first '=' only, so a value may hold others.
  return entry.substr(entry.find('=') + 1);
}

bool IsFile(const std::string& path) {
  platform::FileStatus status;
  return platform::StatPath(path, status) == platform::HostFault::none && status.isRegular;
}

std::vector<std::string> FoldersLookedIn() {
  const std::vector<std::string> environment = platform::EnvironmentEntries();
  SevenZipHost host;
  std::stringstream path(ValueOf(environment, platform::kSearchPathVariable));
  for (std::string place; std::getline(path, place, platform::SearchPathSeparator());) {
    if (!place.empty()) host.searchPath.push_back(place);
  }
  host.programFolder = platform::ExecutableDirectory();
  // A variable that is not set gives an empty string, which SevenZipFolders passes over.
  for (const char* variable : {"ProgramFiles", "ProgramFiles(x86)"}) host.programFiles.push_back(ValueOf(environment, variable));
  host.installed = platform::SevenZipInstalledFolders();
  return SevenZipFolders(host);
}

std::string FirstThere(const std::vector<std::string>& folders, bool everyFormat) {
  for (const std::string& candidate : SevenZipCandidates(folders, platform::SevenZipNames(), everyFormat)) {
    if (IsFile(candidate)) return candidate;
  }
  return {};
}

}  // namespace

std::string FindSevenZip() {
  const std::vector<std::string> folders = FoldersLookedIn();
  if (std::string found = FirstThere(folders, false); !found.empty()) return found;
  std::string names, looked;
  for (const platform::SevenZipName& name : platform::SevenZipNames()) names += (names.empty() ? "" : " or ") + name.name;
  for (const std::string& place : folders) looked += (looked.empty() ? "" : ", ") + place;
  if (const std::string record = platform::SevenZipRecordName(); !record.empty())
    looked += (looked.empty() ? "" : ", ") + record;
  Refuse("7-Zip (" + names + ") is not installed (" + platform::SevenZipPackageHint() + "): looked in", looked,
         "none there");
}

std::string FindFullSevenZip() {
  if (std::string found = FirstThere(FoldersLookedIn(), true); !found.empty()) return found;
  // One name that reads ZIP only is enough to make a missing full 7-Zip acceptable. Otherwise
  // FindSevenZip searches again and, finding nothing, fails with the list of places.
  for (const platform::SevenZipName& name : platform::SevenZipNames()) {
    if (!name.readsEveryFormat) return {};
  }
  return FindSevenZip();
}

std::vector<std::uint64_t> SizesListed(const std::string& listing, const std::string& name) {
  std::vector<std::uint64_t> sizes;
  std::stringstream lines(listing);
  bool body = false, named = false;
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Before this line the listing describes the archive itself, whose own Path must not be taken
    // for an entry.
    if (line == "----------") body = true;
    if (!body) continue;
    if (line.rfind("Path = ", 0) == 0) named = line.substr(7) == name;
    // Matches only at the line's start, so "Packed Size = 300" is passed over. Clearing named
    // afterwards allows one size for each Path line.
    if (named && line.rfind("Size = ", 0) == 0) {
      try {
        sizes.push_back(std::stoull(line.substr(7)));
      } catch (...) {
        sizes.push_back(UINT64_MAX);  // a size that is no number matches none
      }
      named = false;
    }
  }
  return sizes;
}

void CheckListedBySevenZip(const std::string& sevenZip, const std::string& written, const std::string& type,
                           const std::string& archivePath,
                           const std::string& name, std::uint64_t size) {
  HostFile listing = CreateWorkFile(archivePath);
  const std::string listingPath = listing.path();
  // Removes the listing on every way out, also when Refuse throws. It is declared after listing
  // and so destroyed before it, which keeps the file object alive for Close; the file is closed
  // before it is removed.
  struct Gone {
    HostFile& file;
    std::string path;
    ~Gone() {
      file.Close();
      platform::Disregard(platform::RemoveFile(path));  // a listing only
    }
  } gone{listing, listingPath};
  // The "--" ends the switches, so an archive name that begins with '-' is still read as a name.
  const platform::ProgramEnd end = platform::RunProgram(
      sevenZip, {sevenZip, "l", "-slt", "-t" + type, "--", written}, platform::EnvironmentEntries(), listing.handle());
  if (end.fault != platform::StartFault::none) Refuse("cannot run", sevenZip, end.reason);
  if (end.status != 0)
    Refuse("cannot add " + name + " to", archivePath, "7-Zip does not read it (exit status " + std::to_string(end.status) + ")");
  const std::uint64_t length = listing.Status().size;
  if (length > kLongestListing) Refuse("cannot add " + name + " to", archivePath, "7-Zip's listing is too long");
  const Bytes bytes = listing.ReadRange(0, length);
  const std::vector<std::uint64_t> sizes = SizesListed(std::string(bytes.begin(), bytes.end()), name);
  // An entry listed twice is refused even if both sizes are right, and so is one not listed at
  // all.
  if (sizes.size() != 1 || sizes.front() != size)
    Refuse("cannot add " + name + " to", archivePath,
           "7-Zip lists it " + std::to_string(sizes.size()) + " times, not once with " + std::to_string(size) + " bytes");
}

}  // namespace kormel::archive
