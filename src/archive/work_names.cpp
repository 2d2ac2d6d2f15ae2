#include "archive/work_names.h"

#include <vector>

#include "platform/random_access.h"

namespace kormel::archive {
namespace {

constexpr char kMark[] = ".kormel-work.";

bool IsWorkName(const std::string& name) {
  return name.size() > 1 && name[0] == '.' && name.find(kMark) != std::string::npos;
}

}  // namespace

HostFile CreateWorkFile(const std::string& archivePath, const std::string& kind) {
  const std::string path = Beside(DirectoryOf(archivePath),
                                  "." + BareName(archivePath) + kMark + kind + "." + platform::UniqueNamePart());
  HostFile file = HostFile::CreatePrivate(path);
  if (!file.TryLock()) Refuse("cannot lock", path, "another process holds its lock");
  return file;
}

void RemoveDeadWork(const std::string& directory) {
  std::vector<platform::DirectoryEntry> names;
  if (const platform::HostFault fault = platform::ListDirectory(directory, names); fault != platform::HostFault::none)
    Refuse("cannot list", directory, fault);
  bool removed = false;
  for (const platform::DirectoryEntry& entry : names) {
    if (!IsWorkName(entry.name)) continue;
    const std::string path = Beside(directory, entry.name);
    platform::FileStatus status;
    bool link = false;
    if (platform::StatName(path, status, link) != platform::HostFault::none || link || !status.isRegular ||
        !platform::OwnedByRunUserOrAdministrator(status))
      continue;
    HostFile left;
    if (!HostFile::TryOpen(path, platform::Access::read, left) || !left.TryLock()) continue;
    left.Close();
    RemoveName(path);
    removed = true;
  }
  if (removed) SyncDirectory(directory);
}

}  // namespace kormel::archive
