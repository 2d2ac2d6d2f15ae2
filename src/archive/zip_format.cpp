#include "archive/zip_format.h"

#include <zlib.h>

#include <algorithm>
#include <map>

#include "archive/journal.h"
#include "archive/journaled_writes.h"
#include "archive/kill_point.h"
#include "archive/parallel_deflate.h"
#include "archive/work_names.h"
#include "archive/zip_entry_source.h"
#include "platform/process_self.h"
#include "platform/random_access.h"

namespace kormel::archive {
namespace {

constexpr std::size_t kPiece = 256 * 1024;

NewEntry EntryFor(const Update& update, std::uint64_t localOffset, std::uint64_t size) {
  NewEntry entry;
  entry.name = update.name;
  entry.modified = SecondsOf(update.dayStatus.modifiedNs);
  entry.mode = update.dayStatus.permissions;
  entry.localOffset = localOffset;
  entry.size = size;
  entry.zip64Local = NeedsZip64Local(size);
  return entry;
}

// Writes the entry's data behind its local header at entry.localOffset,
// and fills in its method, sizes and CRC: into a copy straight, or, when
// `inPlace` is given, into the archive itself behind its journal. Gives the
// CRC of the stored bytes as they were handed to the file or the journaled
// writes, to be read back once it is flushed.
std::uint32_t StoreData(HostFile& target, JournaledWrites* inPlace, NewEntry& entry, const EntryContent& content) {
  const std::uint64_t dataOffset = entry.localOffset + LocalHeaderLength(entry);
  std::uint32_t stored = 0;
  bool wrote = false;
  const auto write = [&](std::uint64_t at, std::span<const std::uint8_t> piece) {
    stored = static_cast<std::uint32_t>(crc32_z(stored, piece.data(), piece.size()));
    if (inPlace != nullptr) {
      inPlace->Data(at, piece);
      return;
    }
    target.WriteAt(at, piece);
    if (!wrote) KillPoint("mid-data");
    wrote = true;
  };
  if (content.size == 0) {
    entry.method = 0;  // as zip stores an empty file
  } else {
    std::unique_ptr<ByteSource> source = content.make();
    std::uint64_t written = 0;
    const Deflated deflated = DeflateInParallel(
        *source, content.size, entry.name,
        [&](std::span<const std::uint8_t> piece) {
          write(dataOffset + written, piece);
          written += piece.size();
        },
        PlanFor(platform::UsableProcessors()));
    entry.crc = deflated.crc;
    entry.text = deflated.text;
    entry.compressedSize = deflated.storedSize;
    if (deflated.storedSize >= content.size) {
      // What deflate does not shrink is stored as it is, as zip does; the
      // stream written first is cut off by what follows.
      entry.method = 0;
      source.reset();
      if (inPlace != nullptr) inPlace->Restart();
      stored = 0;
      std::unique_ptr<ByteSource> again = content.make();
      Bytes piece(kPiece);
      std::uint64_t at = 0;
      ReadAll(*again, piece, [&](std::span<const std::uint8_t> bytes) {
        write(dataOffset + at, bytes);
        at += bytes.size();
      });
      if (at != content.size || stored != entry.crc) Refuse("cannot store", entry.name, "it changed while it was read");
      entry.compressedSize = content.size;
    }
  }
  return stored;
}

// Writes the local header of an entry whose data is written.
void StoreHeader(HostFile& target, JournaledWrites* inPlace, const NewEntry& entry) {
  if (inPlace != nullptr) inPlace->Seal(entry.localOffset + LocalHeaderLength(entry) + entry.compressedSize);
  target.WriteAt(entry.localOffset, LocalHeaderOf(entry));
}

// Writes the central directory and the end records after the entries, cuts
// the file there and flushes it.
void FinishArchive(HostFile& target, std::uint64_t directoryOffset, const Bytes& directory, std::size_t entries,
                   std::span<const std::uint8_t> comment, bool zip64) {
  Bytes tail = directory;
  const Bytes end = EndRecords(entries, directory.size(), directoryOffset, comment, zip64);
  tail.insert(tail.end(), end.begin(), end.end());
  target.WriteAt(directoryOffset, tail);
  target.CutTo(directoryOffset + tail.size());
  target.Sync();
  KillPoint("after-directory");
}

// Reads the flushed archive back: its directory lists the new entry once,
// where it was written, with its size and CRC, and so does its local
// header; its data are the bytes handed to the file (a write the device
// stored otherwise, at the same length, shows here and nowhere else); the
// other entries are those expected; the day copy did not change.
void CheckWritten(const HostFile& target, const NewEntry& entry, std::uint32_t storedCrc,
                  const std::vector<Bytes>& others, const Update& update) {
  const ArchiveIndex index = ReadIndex(target);
  const auto same = [&](const CentralEntry& e) { return e.name == entry.name; };
  const auto found = std::find_if(index.entries.begin(), index.entries.end(), same);
  if (std::count_if(index.entries.begin(), index.entries.end(), same) != 1 || found->localOffset != entry.localOffset ||
      found->crc != entry.crc || found->size != entry.size || found->compressedSize != entry.compressedSize ||
      found->method != entry.method || found->localLength != LocalHeaderLength(entry))
    Refuse("cannot add " + entry.name + " to", update.archivePath, "the directory written does not list it as stored");
  const LocalHeader local = ReadLocalHeader(target, entry.localOffset);
  if (local.crc != entry.crc || local.size != entry.size || local.compressedSize != entry.compressedSize ||
      local.method != entry.method)
    Refuse("cannot add " + entry.name + " to", update.archivePath, "its local header is not as it was written");
  if (CrcOfStretch(target, entry.localOffset + LocalHeaderLength(entry), entry.compressedSize) != storedCrc)
    Refuse("cannot add " + entry.name + " to", update.archivePath, "its data read back are not as they were written");
  std::vector<Bytes> now;
  for (const CentralEntry& e : index.entries) {
    if (!same(e)) now.push_back(e.record);
  }
  if (now != others) Refuse("cannot add " + entry.name + " to", update.archivePath, "the other entries are not as they were");
  CheckDayCopyUnchanged(update);
}

// The byte ranges the entries take: from each local header to the next, or
// to the central directory, so that data descriptors come along.
std::map<std::uint64_t, std::uint64_t> Extents(const HostFile& archive, const ArchiveIndex& index) {
  std::map<std::uint64_t, std::uint64_t> ends;
  for (const CentralEntry& entry : index.entries) {
    if (!ends.emplace(entry.localOffset, 0).second)
      Refuse("cannot read the archive", archive.path(), "it is damaged: two entries share one local header");
  }
  std::uint64_t end = index.directoryOffset;
  for (auto it = ends.rbegin(); it != ends.rend(); ++it) {
    it->second = end;
    end = it->first;
  }
  return ends;
}

}  // namespace

std::vector<EntryFacts> ZipFormat::List(const HostFile& archive) {
  index_ = ReadIndex(archive);
  std::vector<const CentralEntry*> ordered;
  for (const CentralEntry& entry : index_.entries) ordered.push_back(&entry);
  std::sort(ordered.begin(), ordered.end(),
            [](const CentralEntry* a, const CentralEntry* b) { return a->localOffset < b->localOffset; });
  std::vector<EntryFacts> facts;
  for (const CentralEntry* entry : ordered) {
    EntryFacts fact;
    fact.name = entry->name;
    fact.size = entry->size;
    fact.crc = entry->crc;
    if (entry->hasUnixTime) {
      fact.modified = entry->unixTime;
    } else {
      platform::LocalTime t;
      t.year = 1980 + (entry->dosDate >> 9);
      t.month = (entry->dosDate >> 5) & 15;
      t.day = entry->dosDate & 31;
      t.hour = entry->dosTime >> 11;
      t.minute = (entry->dosTime >> 5) & 63;
      t.second = (entry->dosTime & 31) * 2;
      fact.modified = platform::MomentOfLocalTime(t);
    }
    facts.push_back(fact);
  }
  return facts;
}

const CentralEntry& ZipFormat::Entry(const std::string& name) const {
  for (const CentralEntry& entry : index_.entries) {
    if (entry.name == name) return entry;
  }
  Refuse("cannot find " + name + " in", "the archive", "it is not there");
}

std::unique_ptr<ByteSource> ZipFormat::ReadEntry(const HostFile& archive, const std::string& name) {
  const CentralEntry& entry = Entry(name);
  auto source = std::make_unique<ZipEntrySource>(archive, entry.localOffset + entry.localLength, entry, archive.path());
  if (WeighingAside* aside = aside_; aside != nullptr)
    source->WatchReads([aside](std::uint64_t end) { aside->Reached(end); });
  return source;
}

void ZipFormat::Apply(const Update& update) {
  switch (update.kind) {
    case UpdateKind::append: ChangeInPlace(update, nullptr, nullptr); break;
    case UpdateKind::replaceLast: ReplaceLast(update); break;
    case UpdateKind::create:
    case UpdateKind::rewrite:
      if (update.weigh) update.weigh();
      WriteOnCopy(update);
      break;
  }
}

void ZipFormat::ReplaceLast(const Update& update) {
  const CentralEntry& replaced = Entry(update.name);
  if (!update.weigh) {
    ChangeInPlace(update, &replaced, nullptr);
    return;
  }
  {
    // Written on the guess that the new entry replaces the old one, while
    // the weighing decodes the old one; when it says the new content
    // follows the old instead, the archive is put back and written again.
    WeighingAside aside(update.weigh, replaced.localOffset + replaced.localLength + replaced.compressedSize);
    aside_ = &aside;
    try {
      aside.Start();
      const bool guessed = ChangeInPlace(update, &replaced, &aside);
      aside_ = nullptr;
      if (guessed) return;
    } catch (...) {
      aside.Join();
      aside_ = nullptr;
      throw;
    }
  }
  ChangeInPlace(update, &replaced, nullptr);
}

bool ZipFormat::ChangeInPlace(const Update& update, const CentralEntry* replaced, WeighingAside* aside) {
  HostFile& archive = *update.archive;
  const std::uint64_t tailOffset = replaced != nullptr ? replaced->localOffset : index_.directoryOffset;
  // The stored entry's bytes, when the new one begins with them, come from
  // the journal, written whole first: the archive's own are being written
  // over. Otherwise the journal waits for the first byte that changes.
  const JournaledWrites* journaled = nullptr;
  const std::string archivePath = update.archivePath;
  const CentralEntry old = replaced != nullptr ? *replaced : CentralEntry{};
  const NewContent how = aside != nullptr ? NewContent{} : update.content;
  const EntryContent content = ContentOf(update, how, [&journaled, old, archivePath] {
    const WrittenJournal& kept = *journaled->journal();
    return std::make_unique<ZipEntrySource>(kept.file, kept.tailAt + old.localLength, old, archivePath);
  });
  NewEntry entry = EntryFor(update, tailOffset, content.size);
  JournaledWrites writes(archive, update.archivePath, Stretch{tailOffset, LocalHeaderLength(entry)});
  journaled = &writes;
  if (aside != nullptr) writes.BeforeWriting([aside](std::uint64_t end) { aside->WaitPast(end); });
  try {
    if (how.keepsOld) writes.Seal(tailOffset);
    const std::uint32_t storedCrc = StoreData(archive, &writes, entry, content);
    if (aside != nullptr) {
      aside->Settle();
      if (update.content.keepsOld) {
        writes.RollBackIfWritten();
        return false;
      }
    }
    StoreHeader(archive, &writes, entry);
    Bytes directory;
    std::vector<Bytes> others;
    for (const CentralEntry& e : index_.entries) {
      if (replaced != nullptr && e.name == replaced->name) continue;
      directory.insert(directory.end(), e.record.begin(), e.record.end());
      others.push_back(e.record);
    }
    const Bytes added = CentralRecordOf(entry);
    directory.insert(directory.end(), added.begin(), added.end());
    FinishArchive(archive, entry.localOffset + LocalHeaderLength(entry) + entry.compressedSize, directory,
                  others.size() + 1, index_.comment, index_.zip64End);
    CheckWritten(archive, entry, storedCrc, others, update);
    archive.ReopenFor(platform::Access::read);
    if (update.check) update.check(update.archivePath);
    writes.Finish();
  } catch (...) {
    // Put back at once rather than by the next run, once nothing reads the
    // old bytes any more; the reason is thrown on.
    if (aside != nullptr) aside->Join();
    archive.ReopenFor(platform::Access::readWrite);
    writes.RollBackIfWritten();
    throw;
  }
  return true;
}

void ZipFormat::WriteOnCopy(const Update& update) {
  HostFile copy = CreateWorkFile(update.archivePath);
  const std::string copyPath = copy.path();
  try {
    const bool exists = update.kind != UpdateKind::create;
    CopiedStretches copied;
    Bytes directory;
    std::vector<Bytes> others;
    std::uint64_t at = 0;
    SourceMaker old = [] { return std::unique_ptr<ByteSource>(); };
    if (exists) {
      const HostFile& archive = *update.archive;
      const std::map<std::uint64_t, std::uint64_t> ends = Extents(archive, index_);
      const std::uint64_t first = ends.empty() ? index_.directoryOffset : ends.begin()->first;
      if (first > 0) {
        copied.Copy(archive, 0, first, copy, 0);
      }
      at = first;
      std::map<std::uint64_t, std::uint64_t> moved;  // old local offset to new
      for (const CentralEntry& entry : index_.entries) {
        if (entry.name != update.name) moved[entry.localOffset] = 0;
      }
      for (auto& [offset, newOffset] : moved) {
        const std::uint64_t length = ends.at(offset) - offset;
        copied.Copy(archive, offset, length, copy, at);
        newOffset = at;
        at += length;
      }
      for (const CentralEntry& entry : index_.entries) {
        if (entry.name == update.name) continue;
        const Bytes record = MovedRecord(entry, moved[entry.localOffset]);
        directory.insert(directory.end(), record.begin(), record.end());
        others.push_back(record);
      }
      if (update.content.keepsOld) {
        const CentralEntry stored = Entry(update.name);
        const std::string archivePath = update.archivePath;
        old = [&archive, stored, archivePath] {
          return std::make_unique<ZipEntrySource>(archive, stored.localOffset + stored.localLength, stored,
                                                  archivePath);
        };
      }
    }
    const EntryContent content = ContentOf(update, update.content, old);
    NewEntry entry = EntryFor(update, at, content.size);
    const std::uint32_t storedCrc = StoreData(copy, nullptr, entry, content);
    StoreHeader(copy, nullptr, entry);
    const Bytes added = CentralRecordOf(entry);
    directory.insert(directory.end(), added.begin(), added.end());
    FinishArchive(copy, at + LocalHeaderLength(entry) + entry.compressedSize, directory, others.size() + 1,
                  exists ? std::span<const std::uint8_t>(index_.comment) : std::span<const std::uint8_t>(),
                  exists && index_.zip64End);
    CheckWritten(copy, entry, storedCrc, others, update);
    copied.CheckReadBack(copy, update.archivePath);
    PutCopyInPlace(copy, update);
  } catch (...) {
    // The archive itself was never touched; the copy goes, the reason is thrown on.
    copy.Close();
    platform::Disregard(platform::RemoveFile(copyPath));
    throw;
  }
}

}  // namespace kormel::archive
