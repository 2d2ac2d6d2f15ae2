#include "archive/archiver.h"

#include <memory>

#include "archive/archive_format.h"
#include "archive/arj_format.h"
#include "archive/day_entry.h"
#include "archive/host_file.h"
#include "archive/journal.h"
#include "archive/lzh_format.h"
#include "archive/reader_check.h"
#include "archive/work_names.h"
#include "archive/zip_format.h"
#include "base/text.h"
#include "files/run_date_variable.h"
#include "platform/process.h"
#include "platform/random_access.h"
#include "platform/safe_files.h"

namespace kormel::archive {
namespace {

// How long a run waits for another run on the same archive to end: anyone
// who may read the archive can hold its lock, so the wait has an end.
constexpr int kLongestWait = 120;

std::unique_ptr<ArchiveFormat> FormatFor(FormatKind kind) {
  if (kind == FormatKind::zip) return std::make_unique<ZipFormat>();
  if (kind == FormatKind::lzh) return std::make_unique<LzhFormat>();
  return std::make_unique<ArjFormat>();
}

// The archive itself: a link of the run's user (or root) is followed, so
// that its journal and copies lie beside the file it leads to; another
// account's link is refused.
std::string ArchiveItself(const std::string& path) {
  std::string target;
  if (const platform::HostFault fault = platform::FollowOwnLinks(path, target); fault != platform::HostFault::none) {
    if (fault == platform::HostFault::noFile) return path;
    Refuse("cannot open", path, fault);
  }
  return target;
}

// Opens and locks the archive, waiting a while for another run at work on
// it; the lock is taken on the file that is at the name once it is held.
HostFile LockArchive(const std::string& path) {
  for (;;) {
    HostFile archive = HostFile::Open(path, platform::Access::readWrite);
    if (archive.LockWithin(kLongestWait)) {
      platform::FileStatus now;
      bool link = false;
      const platform::FileStatus held = archive.Status();
      if (platform::StatName(path, now, link) == platform::HostFault::none && !link && now.device == held.device &&
          now.inode == held.inode)
        return archive;
      continue;  // another run put a new archive in its place meanwhile
    }
    Refuse("cannot lock", path, "another process has held its lock for too long");
  }
}

bool Exists(const std::string& path, platform::FileStatus& status) {
  bool link = false;
  return platform::StatName(path, status, link) == platform::HostFault::none;
}

}  // namespace

std::string CommandName(const std::string& programPath) {
  std::string name = base::UpperCase(BareName(programPath));
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".EXE") == 0) name.resize(name.size() - 4);
  return name;
}

FormatKind FormatOfCommand(const std::string& command) {
  if (command == "PKZIP") return FormatKind::zip;
  if (command == "LHA") return FormatKind::lzh;
  if (command == "ARJ") return FormatKind::arj;
  return FormatKind::unknown;
}

bool ReadCommandLine(FormatKind format, const std::vector<std::string>& arguments, std::string& archive,
                     std::string& file) {
  std::size_t at = 0;
  if (format == FormatKind::lzh || format == FormatKind::arj) {
    if (arguments.empty() || base::UpperCase(arguments[0]) != "A") return false;
    at = 1;
  } else if (format != FormatKind::zip) {
    return false;
  }
  if (arguments.size() != at + 2 || arguments[at].empty() || arguments[at + 1].empty()) return false;
  archive = arguments[at];
  file = arguments[at + 1];
  return true;
}

void AddToArchive(FormatKind kind, const std::string& archiveGiven, const std::string& file) {
  std::unique_ptr<ArchiveFormat> format = FormatFor(kind);
  Update update;
  update.name = BareName(file);
  if (update.name.empty() || update.name == "." || update.name == "..") Refuse("cannot store", file, "it names no file");
  const HostFile dayCopy = HostFile::Open(file, platform::Access::read);
  update.dayCopy = &dayCopy;
  update.dayStatus = dayCopy.Status();
  const std::string sevenZip = kind == FormatKind::zip ? FindSevenZip() : FindFullSevenZip();

  update.archivePath = ArchiveItself(archiveGiven);
  if (BareName(update.archivePath).empty()) Refuse("cannot write", archiveGiven, "it names no archive");
  const std::string directory = DirectoryOf(update.archivePath);
  HostFile archive;
  platform::FileStatus status;
  const bool exists = Exists(update.archivePath, status);
  if (exists) {
    if (status.readOnly) Refuse("cannot write", archiveGiven, "it is read-only");
    archive = LockArchive(update.archivePath);
    update.archiveStatus = archive.Status();
    update.archive = &archive;
  }
  RecoverJournals(directory, BareName(update.archivePath), archive);
  RemoveDeadWork(directory);

  std::vector<EntryFacts> entries;
  if (exists) {
    entries = format->List(archive);
  }
  update.kind = PlanUpdate(exists, entries, update.name, archiveGiven);
  const base::RunDate run = files::ArchiverRunDate(files::RunDateVariableOf(platform::EnvironmentEntries()),
                                                   update.dayStatus.modifiedNs, file);
  for (const EntryFacts& entry : entries) {
    if (entry.name != update.name) continue;
    // The stored entry is read back whole whatever its day: one that does
    // not is no day's lines, and the archive is left as it is.
    const bool ofRunDay = OfRunDay(entry, run, update.dayStatus.modifiedNs);
    update.weigh = [&format, &archive, &dayCopy, &update, ofRunDay] {
      std::unique_ptr<ByteSource> stored = format->ReadEntry(archive, update.name);
      FileStretch fresh(dayCopy, 0, update.dayStatus.size);
      update.content = WeighStored(*stored, fresh, ofRunDay);
    };
    if (!format->WeighsAsItWrites()) {
      update.weigh();
      update.weigh = nullptr;
    }
  }
  const char* type = kind == FormatKind::lzh ? "lzh" : kind == FormatKind::arj ? "arj" : "zip";
  if (!sevenZip.empty()) {
    // The entry's size is known only once the stored entry has been weighed,
    // which a format may do while it writes.
    update.check = [&](const std::string& written) {
      CheckListedBySevenZip(sevenZip, written, type, update.archivePath, update.name, ContentOf(update, {}).size);
    };
  }
  format->Apply(update);
}

}  // namespace kormel::archive

namespace kormel::archive {

void RecoverDirectory(const std::string& directory) {
  HostFile none;
  RecoverJournals(directory, {}, none);
  RemoveDeadWork(directory);
}

}  // namespace kormel::archive
