#include "archive/journal.h"

#include <zlib.h>

#include <algorithm>

#include "archive/byte_source.h"
#include "platform/random_access.h"

namespace kormel::archive {
namespace {

constexpr char kMagic[4] = {'K', 'Z', 'J', '3'};
// A journal of the kind before, with no kept head: a killed run of an older
// archiver may have left one.
constexpr char kMagicWithoutHead[4] = {'K', 'Z', 'J', '2'};
constexpr char kSuffix[] = ".kormel-journal";
constexpr std::uint32_t kGuardLength = 4096;
constexpr std::size_t kLongestName = 4096;
// How long a run waits for the lock on another archive with a journal: a
// run at work on it holds it, and a killed one's process may take a moment
// to end.
constexpr int kLockWait = 10;

std::uint32_t CrcOf(std::span<const std::uint8_t> bytes, std::uint32_t crc = 0) {
  return static_cast<std::uint32_t>(crc32_z(crc, bytes.data(), bytes.size()));
}

void Put(Bytes& b, std::uint64_t v, int length) {
  for (int i = 0; i < length; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Reads fields in order; any read past the end marks the whole as torn.
class Fields {
 public:
  explicit Fields(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint64_t Number(int length) {
    if (!Room(static_cast<std::size_t>(length))) return 0;
    std::uint64_t v = 0;
    for (int i = 0; i < length; ++i) v |= std::uint64_t{bytes_[at_ + static_cast<std::size_t>(i)]} << (8 * i);
    at_ += static_cast<std::size_t>(length);
    return v;
  }
  std::span<const std::uint8_t> Piece(std::uint64_t length) {
    if (length > kLongestName || !Room(static_cast<std::size_t>(length))) return {};
    auto piece = bytes_.subspan(at_, static_cast<std::size_t>(length));
    at_ += static_cast<std::size_t>(length);
    return piece;
  }
  bool torn() const { return torn_; }
  std::size_t at() const { return at_; }

 private:
  bool Room(std::size_t length) {
    if (torn_ || bytes_.size() - at_ < length) torn_ = true;
    return !torn_;
  }
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
  bool torn_ = false;
};

// The archive as it is now is the one the journal was written for: the same
// file, long enough, and the guard stretch in front of the kept bytes as it was.
std::uint64_t FirstKept(const Journal& journal) {
  return journal.headLength > 0 ? journal.headOffset : journal.tailOffset;
}

bool Fits(const HostFile& archive, const Journal& journal) {
  const platform::FileStatus status = archive.Status();
  if (status.device != journal.device || status.inode != journal.inode) return false;
  if (status.size < journal.tailOffset) return false;
  return CrcOfStretch(archive, FirstKept(journal) - journal.guardLength, journal.guardLength) == journal.guardCrc;
}

// A name in the directory that is a regular file of the run's user or root,
// not a link: the only kind of leftover a run touches.
bool OwnLeftover(const std::string& path) {
  platform::FileStatus status;
  bool link = false;
  if (platform::StatName(path, status, link) != platform::HostFault::none) return false;
  return !link && status.isRegular && platform::OwnedByRunUserOrAdministrator(status);
}

struct ReadJournal {
  std::optional<Journal> journal;  // nothing: torn
  std::uint64_t headAt = 0;
  std::uint64_t tailAt = 0;
};

ReadJournal Read(const HostFile& file) {
  ReadJournal read;
  const std::uint64_t size = file.Status().size;
  Bytes head(static_cast<std::size_t>(std::min<std::uint64_t>(size, kLongestHeader)));
  file.ReadAt(0, head);
  std::size_t length = 0;
  std::optional<Journal> journal = DecodeHeader(head, length);
  if (!journal || size != length + journal->headLength + (journal->oldLength - journal->tailOffset)) return read;
  if (CrcOfStretch(file, length, journal->headLength) != journal->headCrc) return read;
  if (CrcOfStretch(file, length + journal->headLength, journal->oldLength - journal->tailOffset) != journal->tailCrc)
    return read;
  read.journal = journal;
  read.headAt = length;
  read.tailAt = length + journal->headLength;
  return read;
}

[[noreturn]] void InTheWay(const std::string& journalPath, const std::string& why) {
  Refuse("cannot use the journal", journalPath, why + "; it is left as it is, and so is the archive");
}

}  // namespace

std::string JournalName(const std::string& archive) { return "." + archive + kSuffix; }

std::string ArchiveOfJournalName(const std::string& name) {
  const std::string suffix = kSuffix;
  if (name.size() <= suffix.size() + 1 || name[0] != '.' ||
      name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
    return {};
  return name.substr(1, name.size() - suffix.size() - 1);
}

Bytes EncodeHeader(const Journal& journal) {
  Bytes b(std::begin(kMagic), std::end(kMagic));
  Put(b, journal.archive.size(), 4);
  b.insert(b.end(), journal.archive.begin(), journal.archive.end());
  Put(b, journal.device, 8);
  Put(b, journal.inode, 8);
  Put(b, journal.oldLength, 8);
  Put(b, journal.tailOffset, 8);
  Put(b, journal.headOffset, 8);
  Put(b, journal.headLength, 4);
  Put(b, journal.headCrc, 4);
  Put(b, journal.guardLength, 4);
  Put(b, journal.guardCrc, 4);
  Put(b, journal.tailCrc, 4);
  Put(b, CrcOf(b), 4);
  return b;
}

std::optional<Journal> DecodeHeader(std::span<const std::uint8_t> bytes, std::size_t& length) {
  Fields f(bytes);
  Journal journal;
  const auto magic = f.Piece(sizeof kMagic);
  if (f.torn()) return std::nullopt;
  const bool withHead = std::equal(magic.begin(), magic.end(), std::begin(kMagic));
  if (!withHead && !std::equal(magic.begin(), magic.end(), std::begin(kMagicWithoutHead))) return std::nullopt;
  const auto name = f.Piece(f.Number(4));
  journal.archive.assign(name.begin(), name.end());
  journal.device = f.Number(8);
  journal.inode = f.Number(8);
  journal.oldLength = f.Number(8);
  journal.tailOffset = f.Number(8);
  if (withHead) {
    journal.headOffset = f.Number(8);
    journal.headLength = static_cast<std::uint32_t>(f.Number(4));
    journal.headCrc = static_cast<std::uint32_t>(f.Number(4));
  }
  journal.guardLength = static_cast<std::uint32_t>(f.Number(4));
  journal.guardCrc = static_cast<std::uint32_t>(f.Number(4));
  journal.tailCrc = static_cast<std::uint32_t>(f.Number(4));
  const std::size_t checked = f.at();
  const std::uint32_t crc = static_cast<std::uint32_t>(f.Number(4));
  if (f.torn() || crc != CrcOf(bytes.first(checked))) return std::nullopt;
  const bool headInFront = journal.headLength == 0 || (journal.headOffset <= journal.tailOffset &&
                                                       journal.headLength <= journal.tailOffset - journal.headOffset);
  if (journal.archive.empty() || journal.tailOffset > journal.oldLength || !headInFront ||
      journal.guardLength > FirstKept(journal))
    return std::nullopt;
  length = f.at();
  return journal;
}

WrittenJournal WriteJournal(const HostFile& archive, const std::string& archivePath, std::uint64_t tailOffset,
                            Stretch head) {
  const platform::FileStatus status = archive.Status();
  WrittenJournal written;
  Journal& journal = written.journal;
  journal.archive = BareName(archivePath);
  journal.device = status.device;
  journal.inode = status.inode;
  journal.oldLength = status.size;
  journal.tailOffset = tailOffset;
  if (head.length > 0) {
    if (head.offset + head.length > tailOffset || head.length > UINT32_MAX)
      Refuse("cannot write the journal of", archivePath, "the stretch it would keep in front overlaps the end");
    journal.headOffset = head.offset;
    journal.headLength = static_cast<std::uint32_t>(head.length);
  }
  const std::uint64_t first = FirstKept(journal);
  journal.guardLength = static_cast<std::uint32_t>(std::min<std::uint64_t>(first, kGuardLength));
  journal.guardCrc = CrcOfStretch(archive, first - journal.guardLength, journal.guardLength);
  written.path = Beside(DirectoryOf(archivePath), JournalName(journal.archive));
  written.file = HostFile::CreatePrivate(written.path);
  try {
    // The header's length depends on the name alone: the kept bytes go in
    // behind it first, and the header, with their CRC taken as they were
    // copied, comes last. Until it is whole the journal is torn, and a torn
    // journal is never played back.
    written.headAt = EncodeHeader(journal).size();
    written.tailAt = written.headAt + journal.headLength;
    journal.headCrc = CopyStretch(archive, journal.headOffset, journal.headLength, written.file, written.headAt);
    journal.tailCrc = CopyStretch(archive, tailOffset, status.size - tailOffset, written.file, written.tailAt);
    written.file.WriteAt(0, EncodeHeader(journal));
    written.file.Sync();
    SyncDirectory(DirectoryOf(archivePath));
  } catch (...) {
    written.file.Close();
    platform::Disregard(platform::RemoveFile(written.path));  // the archive was not touched
    throw;
  }
  return written;
}

void RollBack(HostFile& archive, const std::string& archivePath, const WrittenJournal& written) {
  if (!Fits(archive, written.journal))
    InTheWay(written.path, "it was not written for " + archivePath + " as it is now");
  const Journal& journal = written.journal;
  // Their CRCs were checked when the journal was read, or taken as it was written.
  static_cast<void>(CopyStretch(written.file, written.headAt, journal.headLength, archive, journal.headOffset));
  static_cast<void>(CopyStretch(written.file, written.tailAt, journal.oldLength - journal.tailOffset, archive, journal.tailOffset));
  archive.CutTo(journal.oldLength);
  archive.Sync();
  Retire(written);
}

void Retire(const WrittenJournal& written) {
  RemoveName(written.path);
  SyncDirectory(DirectoryOf(written.path));
}

void RecoverJournals(const std::string& directory, const std::string& standing, HostFile& locked) {
  std::vector<platform::DirectoryEntry> names;
  if (const platform::HostFault fault = platform::ListDirectory(directory, names); fault != platform::HostFault::none)
    Refuse("cannot list", directory, fault);
  for (const platform::DirectoryEntry& entry : names) {
    const std::string archiveName = ArchiveOfJournalName(entry.name);
    if (archiveName.empty()) continue;
    const std::string path = Beside(directory, entry.name);
    const bool inTheWay = archiveName == standing;
    if (!OwnLeftover(path)) {
      if (inTheWay) InTheWay(path, "it is no file of this user's");
      continue;
    }
    WrittenJournal found;
    found.path = path;
    if (!HostFile::TryOpen(path, platform::Access::read, found.file)) {
      if (inTheWay) InTheWay(path, "it cannot be opened as a file");
      continue;
    }
    const ReadJournal read = Read(found.file);
    const std::string archivePath = Beside(directory, archiveName);
    platform::FileStatus archiveStatus;
    bool link = false;
    const bool archiveThere = platform::StatName(archivePath, archiveStatus, link) == platform::HostFault::none;
    // A torn journal was never flushed whole, so the change it was written
    // for never began; a journal whose archive has gone has nothing to put back.
    if (!read.journal || !archiveThere) {
      found.file.Close();
      RemoveName(path);
      SyncDirectory(directory);
      continue;
    }
    if (read.journal->archive != archiveName) {
      if (inTheWay) InTheWay(path, "it names another archive");
      continue;
    }
    found.journal = *read.journal;
    found.headAt = read.headAt;
    found.tailAt = read.tailAt;
    HostFile other;
    if (!inTheWay || !locked.isOpen()) {
      // The lock tells a run still at work on the archive: its journal is its own.
      if (!HostFile::TryOpen(archivePath, platform::Access::readWrite, other) || !other.LockWithin(kLockWait)) {
        if (inTheWay) InTheWay(path, "its archive cannot be opened and locked");
        continue;
      }
    }
    HostFile& archive = other.isOpen() ? other : locked;
    if (!Fits(archive, found.journal)) {
      if (inTheWay) InTheWay(path, "it was not written for " + archivePath + " as it is now");
      continue;
    }
    RollBack(archive, archivePath, found);
  }
}

}  // namespace kormel::archive
