/*
 * Picks how an entry gets into an archive and supplies the steps that do not depend on the format.
 * PlanUpdate chooses the kind from the names already stored, and ContentOf describes the new bytes
 * as a size and a maker of streams. Where a copy is written, CopiedStretches remembers what went
 * into it, so CheckReadBack comes after the last Copy and before PutCopyInPlace.
 */
#include "archive/archive_format.h"

#include <algorithm>
#include <utility>

#include "platform/file_system.h"

namespace kormel::archive {

UpdateKind PlanUpdate(bool exists, const std::vector<EntryFacts>& entries, const std::string& name,
                      const std::string& archivePath) {
  if (!exists) return UpdateKind::create;
  const auto same = [&](const EntryFacts& entry) { return entry.name == name; };
  const auto count = std::count_if(entries.begin(), entries.end(), same);
  if (count == 0) return UpdateKind::append;
  if (count > 1) Refuse("cannot add " + name + " to", archivePath, "it holds more than one " + name);
  // Exactly one entry matches here, so the list is not empty and back() is valid.
  return same(entries.back()) ? UpdateKind::replaceLast : UpdateKind::rewrite;
}

void CopiedStretches::Copy(const HostFile& from, std::uint64_t offset, std::uint64_t length, HostFile& to,
                           std::uint64_t toAt) {
  stretches_.push_back({toAt, length, CopyStretch(from, offset, length, to, toAt)});
}

void CopiedStretches::CheckReadBack(const HostFile& copy, const std::string& archivePath) const {
  for (const Stretch& stretch : stretches_) {
    if (CrcOfStretch(copy, stretch.at, stretch.length) != stretch.crc)
      Refuse("cannot copy", archivePath, "the bytes copied read back otherwise");
  }
}

EntryContent ContentOf(const Update& update, const NewContent& how, SourceMaker old) {
  EntryContent content;
  content.size = update.dayStatus.size;
  // With 100 bytes kept, a CR LF and a day copy of 50 bytes, the size is 152.
  if (how.keepsOld) content.size += how.keptLength + (how.crLfBetween ? 2 : 0);
  const HostFile* day = update.dayCopy;
  const std::uint64_t daySize = update.dayStatus.size;
  // Captures by value, so `how` is fixed at this call and weighing must come first; the day copy
  // is held by pointer and must outlive the maker.
  content.make = [=]() -> std::unique_ptr<ByteSource> {
    std::vector<std::unique_ptr<ByteSource>> parts;
    if (how.keepsOld) {
      parts.push_back(std::make_unique<FirstBytes>(old(), how.keptLength));
      if (how.crLfBetween) parts.push_back(std::make_unique<HeldBytes>(Bytes{'\r', '\n'}));
    }
    parts.push_back(std::make_unique<FileStretch>(*day, 0, daySize));
    return std::make_unique<Joined>(std::move(parts));
  };
  return content;
}

EntryContent ContentOf(const Update& update, SourceMaker old) {
  return ContentOf(update, update.content, std::move(old));
}

// Plain division rounds towards zero, so negative times are rounded away from it: -1 ns gives -1,
// and -1000000000 ns also gives -1.
std::int64_t SecondsOf(std::int64_t ns) { return ns >= 0 ? ns / 1000000000 : -((-ns + 999999999) / 1000000000); }

void CheckDayCopyUnchanged(const Update& update) {
  const platform::FileStatus day = update.dayCopy->Status();
  if (day.size != update.dayStatus.size || day.modifiedNs != update.dayStatus.modifiedNs)
    Refuse("cannot store", update.dayCopy->path(), "it changed while it was being stored");
}

void PutCopyInPlace(HostFile& copy, const Update& update) {
  const bool exists = update.kind != UpdateKind::create;
  platform::FileStatus like = exists ? update.archiveStatus : copy.Status();
  if (!exists) like.exists = false;
  copy.GiveOwnerAndMode(like, update.archivePath);
  copy.Sync();
  // A reader that shares only reading (7-Zip on Windows) may open it now;
  // the run's locks stay held.
  copy.ReopenFor(platform::Access::read);
  // Runs before the rename, so a check that throws leaves the old archive in place.
  if (update.check) update.check(copy.path());
  const platform::HostFault placed = platform::RenameOver(copy.path(), update.archivePath);
  if (placed != platform::HostFault::none) Refuse("cannot put the new archive in place at", update.archivePath, placed);
  SyncDirectory(DirectoryOf(update.archivePath));
}

}  // namespace kormel::archive
