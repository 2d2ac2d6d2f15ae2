/*
 * Makes a private directory beside an archive, keeps a locked file in it while the owning object
 * lives, and takes such directories away again. Make sets the path and then the lock; Folder
 * builds on that path, so it needs Make first. The destructor and the sweep of dead directories
 * both end in RemoveWorkTree, and the sweep takes a lock it can get as the sign that the owner is
 * gone.
 */
#include "archive/work_directory.h"

#include <random>
#include <vector>

#include "platform/random_access.h"
#include "platform/temporary_names.h"
#include "platform/work_directory.h"

namespace kormel::archive {
namespace {

constexpr int kTries = 16;
constexpr const char* kLive = "live";

void RemoveContents(const std::string& path, int depth) {
  std::vector<platform::DirectoryEntry> names;
  if (platform::ListDirectory(path, names) != platform::HostFault::none) return;
  for (const platform::DirectoryEntry& entry : names) {
    const std::string inner = Beside(path, entry.name);
    bool link = false;
    platform::FileStatus status;
    if (platform::StatName(inner, status, link) != platform::HostFault::none) continue;
    // A link to a directory is removed as a name and not entered, so nothing outside the tree is
    // emptied.
    if (status.isDirectory && !link) {
      // RemoveWorkTree starts at depth 1: files in the tree's root and in its direct folders go,
      // while a folder one level further down goes only if it is empty.
      if (depth > 0) RemoveContents(inner, depth - 1);
      // What cannot go stays: a later run's sweep tries again.
      platform::Disregard(platform::RemoveEmptyDirectory(inner));
    } else {
      platform::Disregard(platform::RemoveFile(inner));
    }
  }
}

}  // namespace

WorkDirectory::~WorkDirectory() {
  if (path_.empty()) return;
  // Closed first, so that this object no longer holds the file open when its directory is removed.
  live_.Close();
  RemoveWorkTree(path_);
}

void WorkDirectory::Make(const std::string& archivePath) {
  const std::string directory = DirectoryOf(archivePath);
  const std::string leaf = BareName(archivePath);
  std::random_device random;
  platform::HostFault fault = platform::HostFault::other;
  // Only the fault `other` leads to another try under a fresh name, 16 at most; a different fault
  // ends the loop at once and is refused below.
  for (int attempt = 0; attempt < kTries && fault == platform::HostFault::other; ++attempt) {
    const std::uint64_t unique = (static_cast<std::uint64_t>(random()) << 32) ^ random();
    const std::string candidate = Beside(directory, platform::TemporaryLeaf(leaf, unique));
    fault = platform::MakePrivateDirectory(candidate);
    if (fault == platform::HostFault::none) {
      path_ = candidate;
      break;
    }
  }
  if (fault != platform::HostFault::none) Refuse("cannot make room for the work on", archivePath, fault);
  // Absolute from here on: a program given a relative name that begins
  // with a dot (ARJ) may take it for something else.
  std::string absolute;
  if (const platform::HostFault resolved = platform::ResolvePath(path_, absolute); resolved != platform::HostFault::none) {
    RemoveWorkTree(path_);
    // Copied for the message, because path_ is cleared so that the destructor does not go after a
    // directory already removed.
    const std::string made = path_;
    path_.clear();
    Refuse("cannot find the folder", made, resolved);
  }
  path_ = absolute;
  // path_ stays set if the file or its lock fails, so the destructor still removes the directory.
  live_ = HostFile::CreatePrivate(At(kLive));
  if (!live_.TryLock()) Refuse("cannot lock", At(kLive), "another process holds it");
}

std::string WorkDirectory::Folder(const std::string& leaf) {
  const std::string folder = At(leaf);
  RemoveWorkTree(folder);
  if (const platform::HostFault fault = platform::MakePrivateDirectory(folder); fault != platform::HostFault::none)
    Refuse("cannot make the folder", folder, fault);
  return folder;
}

void RemoveWorkTree(const std::string& path) {
  bool link = false;
  platform::FileStatus status;
  if (platform::StatName(path, status, link) != platform::HostFault::none) return;
  if (!status.isDirectory || link) {
    platform::Disregard(platform::RemoveFile(path));  // a leftover only; a later run's sweep tries again
    return;
  }
  RemoveContents(path, 1);
  platform::Disregard(platform::RemoveEmptyDirectory(path));  // as above
}

void RemoveDeadWorkDirectories(const std::string& directory) {
  std::vector<platform::DirectoryEntry> names;
  if (platform::ListDirectory(directory, names) != platform::HostFault::none) return;
  for (const platform::DirectoryEntry& entry : names) {
    const std::size_t dot = entry.name.find('.', 1);
    if (!entry.isDirectory || entry.name.size() < 2 || entry.name[0] != '.' || dot == std::string::npos) continue;
    if (!platform::IsTemporaryLeafOf(entry.name, entry.name.substr(1, dot - 1))) continue;
    const std::string path = Beside(directory, entry.name);
    bool link = false;
    platform::FileStatus status;
    if (platform::StatName(path, status, link) != platform::HostFault::none || link || !status.isDirectory ||
        !platform::OwnedByRunUserOrAdministrator(status))
      continue;
    HostFile live;
    // A directory without a `live` file that opens is left alone, just like one whose lock is
    // held.
    if (!HostFile::TryOpen(Beside(path, kLive), platform::Access::readWrite, live) || !live.TryLock()) continue;
    live.Close();
    RemoveWorkTree(path);
  }
}

}  // namespace kormel::archive
