#include "archive/arj_format.h"

#include <zlib.h>

#include <algorithm>

#include "archive/host_file.h"
#include "platform/arj_program.h"
#include "platform/process.h"
#include "platform/process_self.h"
#include "platform/random_access.h"
#include "platform/safe_files.h"
#include "platform/work_directory.h"

namespace kormel::archive {
namespace {

constexpr std::size_t kPiece = 256 * 1024;
constexpr const char* kArchiveLeaf = "archive.arj";

// A file read to its end, failing there unless it held `size` bytes of
// CRC-32 `crc`.
class CheckedFile : public ByteSource {
 public:
  // The stretch asks for one byte more than the entry should have, so that a file that is too long
  // shows itself instead of being cut off at the right size.
  CheckedFile(const HostFile& file, std::uint64_t size, std::uint32_t crc, std::string shownAs)
      : stretch_(file, 0, size + 1), size_(size), crc_(crc), shownAs_(std::move(shownAs)) {}
  std::size_t Read(std::span<std::uint8_t> into) override {
    const std::size_t got = stretch_.Read(into);
    seen_ += got;
    crcNow_ = static_cast<std::uint32_t>(crc32_z(crcNow_, into.data(), got));
    // The verdict falls at the end or on the first byte too many. With a size of 10, the read that
    // brings the tenth byte passes, and the next one, which returns 0, compares the CRC. A reader
    // that stops before that gets no CRC check.
    if ((got == 0 || seen_ > size_) && (seen_ != size_ || crcNow_ != crc_))
      Refuse("cannot read back the entry of", shownAs_, "arj's extraction does not match its size and CRC");
    return got;
  }

 private:
  FileStretch stretch_;
  std::uint64_t size_;
  std::uint32_t crc_;
  std::string shownAs_;
  std::uint64_t seen_ = 0;
  std::uint32_t crcNow_ = 0;
};

std::vector<ArjEntry> EntriesOf(const HostFile& file) {
  return ReadArjEntries([&file](std::uint64_t offset, std::span<std::uint8_t> into) { file.ReadAt(offset, into); },
                        file.Status().size, file.path());
}

// Gives seconds since 1970. A stamp that is not Unix time is a DOS one, in local time, with the
// date in the upper half and the time in the lower. 0x5A6573C5 splits into 0x5A65, which is 45, 3
// and 5 for 2025-03-05, and 0x73C5, which is 14, 30 and 5 for 14:30:10. Seconds are stored halved,
// so odd ones are lost.
std::int64_t MomentOf(const ArjEntry& entry) {
  if (StampIsUnixTime(entry)) return entry.stamp;
  const std::uint32_t date = entry.stamp >> 16;
  const std::uint32_t time = entry.stamp & 0xFFFF;
  platform::LocalTime t;
  t.year = static_cast<int>(1980 + (date >> 9));
  t.month = static_cast<int>((date >> 5) & 15);
  t.day = static_cast<int>(date & 31);
  t.hour = static_cast<int>(time >> 11);
  t.minute = static_cast<int>((time >> 5) & 63);
  t.second = static_cast<int>((time & 31) * 2);
  return platform::MomentOfLocalTime(t);
}

// The pointer leads into the given vector and holds only as long as that is not changed; null
// means no such name.
const ArjEntry* Find(const std::vector<ArjEntry>& entries, const std::string& name) {
  for (const ArjEntry& entry : entries) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

// Device and inode tell whether a name still leads to the file that was opened, even when another
// file has been put under the same path.
bool SameFile(const platform::FileStatus& a, const platform::FileStatus& b) {
  return a.device == b.device && a.inode == b.inode;
}

// What arj is run in: this process's environment without ARJ_SW, whose
// switches would change what it stores.
std::vector<std::string> ArjEnvironment() {
  std::vector<std::string> environment = platform::EnvironmentEntries();
  std::erase_if(environment, [](const std::string& entry) {
    return entry.size() >= 7 && (entry.compare(0, 7, "ARJ_SW=") == 0 || entry.compare(0, 7, "arj_sw=") == 0);
  });
  return environment;
}

// Compares two sources byte for byte to their ends.
bool SameBytes(ByteSource& a, ByteSource& b) {
  Bytes left(kPiece), right(kPiece);
  for (;;) {
    const std::size_t got = a.Read(left);
    std::size_t have = 0;
    // A source may return fewer bytes than asked for, so the second is read until it has matched
    // the first one's piece; running dry before that means it is shorter.
    while (have < got) {
      const std::size_t more = b.Read(std::span<std::uint8_t>(right.data() + have, got - have));
      if (more == 0) return false;
      have += more;
    }
    if (!std::equal(left.begin(), left.begin() + static_cast<std::ptrdiff_t>(got), right.begin())) return false;
    // The first source has ended, so the second must have no byte left either. Reading on to this
    // point is also what makes a CheckedFile compare its CRC.
    if (got == 0) {
      std::uint8_t extra = 0;
      return b.Read(std::span<std::uint8_t>(&extra, 1)) == 0;
    }
  }
}

}  // namespace

ArjFormat::ArjFormat() : program_(platform::FindArjProgram()) {
  if (program_.empty()) Refuse("cannot write", "an ARJ archive", platform::ArjProgramMissing());
}

std::vector<EntryFacts> ArjFormat::List(const HostFile& archive) {
  entries_ = EntriesOf(archive);
  std::vector<EntryFacts> facts;
  for (const ArjEntry& entry : entries_) {
    EntryFacts fact;
    fact.name = entry.name;
    fact.size = entry.size;
    fact.crc = entry.crc;
    fact.modified = MomentOf(entry);
    facts.push_back(fact);
  }
  return facts;
}

// Made at the first need, so listing an archive creates nothing on disk.
void ArjFormat::NeedWork(const std::string& archivePath) {
  if (!work_.made()) work_.Make(archivePath);
}

std::string ArjFormat::Linked(const HostFile& archive) {
  if (!linked_.empty()) return linked_;
  NeedWork(archive.path());
  const std::string link = work_.At(kArchiveLeaf);
  // The link is made by path but the lock is held on an open file, so the two are compared: a file
  // swapped in between opening and linking would otherwise be the one arj changes.
  const platform::FileStatus held = archive.Status();
  if (platform::LinkFile(archive.path(), link) == platform::HostFault::none) {
    platform::FileStatus now;
    bool isLink = false;
    if (platform::StatName(link, now, isLink) != platform::HostFault::none || isLink || !SameFile(now, held))
      Refuse("cannot change", archive.path(), "another file took its name while it was being changed");
  } else {
    // Another file system, or a host that lets only a file's owner link it:
    // a copy, read back against the archive.
    platform::Disregard(platform::RemoveFile(link));  // only the failed link's name, if anything
    // The copy is taken from the open archive, not from its path, so it holds the locked file's
    // bytes whatever now lies at the name.
    HostFile copy = HostFile::CreatePrivate(link);
    const std::uint32_t crc = CopyStretch(archive, 0, held.size, copy, 0);
    if (CrcOfStretch(copy, 0, held.size) != crc) Refuse("cannot copy", archive.path(), "the copy reads back otherwise");
  }
  linked_ = link;
  return linked_;
}

void ArjFormat::RunArj(const std::vector<std::string>& arguments, const std::string& shownAs,
                       const std::string& doing) {
  HostFile output = HostFile::CreatePrivate(work_.At("output"));
  std::vector<std::string> line{program_};
  const std::vector<std::string> given = platform::ArjArguments(arguments);
  line.insert(line.end(), given.begin(), given.end());
  const platform::ProgramEnd end = platform::RunProgram(program_, line, ArjEnvironment(), output.handle());
  // The output is closed and removed before the outcome is looked at, so it goes away after a
  // failed run as well.
  output.Close();
  RemoveWorkTree(work_.At("output"));
  // A program that could not be started and one that ran and reported an error are told apart; the
  // second names the archive and arj's exit status.
  if (end.fault != platform::StartFault::none) Refuse("cannot run", program_, end.reason);
  if (end.status != 0) Refuse(doing, shownAs, "arj failed (exit status " + std::to_string(end.status) + ")");
}

HostFile ArjFormat::Extracted(const std::string& path, const ArjEntry& entry, const std::string& folder,
                              const std::string& shownAs) {
  const std::string into = work_.Folder(folder);
  // The command e extracts without stored paths, which is why the file is then opened under the
  // entry's bare name. The double dash ends the switches, so a name that begins with a dash is
  // still a name.
  RunArj({"e", "-y", "--", path, platform::ArjFolder(into), entry.name}, shownAs, "cannot read back " + entry.name + " from");
  HostFile file = HostFile::Open(Beside(into, BareName(entry.name)), platform::Access::read);
  // Size alone is compared here; the CRC follows when the caller reads the file through
  // CheckedFile.
  if (file.Status().size != entry.size)
    Refuse("cannot read back " + entry.name + " from", shownAs, "arj extracts it with another size");
  return file;
}

std::unique_ptr<ByteSource> ArjFormat::ReadEntry(const HostFile& archive, const std::string& name) {
  const ArjEntry* entry = Find(entries_, name);
  if (entry == nullptr) Refuse("cannot find " + name + " in", archive.path(), "it is not there");
  const std::string linked = Linked(archive);
  // Weighing and Apply may both ask for the same stored entry; the second time no further arj run
  // is needed. Each call still opens its own file and starts at the beginning.
  if (storedName_ == name) {
    // Extracted once already (to weigh it): read again where it lies.
    held_.push_back(std::make_unique<HostFile>(HostFile::Open(storedPath_, platform::Access::read)));
  } else {
    // Held by pointer, so that the file a source reads stays at its address when the vector grows.
    held_.push_back(std::make_unique<HostFile>(Extracted(linked, *entry, "stored", archive.path())));
    storedName_ = name;
    storedPath_ = held_.back()->path();
  }
  return std::make_unique<CheckedFile>(*held_.back(), entry->size, entry->crc, archive.path());
}

void ArjFormat::Apply(const Update& update) {
  NeedWork(update.archivePath);
  const bool exists = update.kind != UpdateKind::create;
  // For a new archive nothing is linked and arj creates the file at this path.
  const std::string result = exists ? Linked(*update.archive) : work_.At(kArchiveLeaf);
  const std::vector<ArjEntry> before = exists ? entries_ : std::vector<ArjEntry>{};

  // The entry's bytes, under its own name in a folder of the work
  // directory: the day copy itself by a second name, or the copy of it (or
  // of the stored entry and it) made here, with the day copy's time.
  const std::string in = work_.Folder("in");
  const std::string given = Beside(in, update.name);
  bool linkedDay = false;
  // When old lines are kept, the entry is more than the day copy, so a second name for the day
  // copy cannot serve. If linking fails for whatever reason, the copy below takes its place.
  if (!update.content.keepsOld) {
    std::string day;
    if (platform::FollowOwnLinks(update.dayCopy->path(), day) == platform::HostFault::none &&
        platform::LinkFile(day, given) == platform::HostFault::none) {
      platform::FileStatus now;
      bool isLink = false;
      // The name must lead to the file that was opened at the start, since the path may have come
      // to mean another one.
      linkedDay = platform::StatName(given, now, isLink) == platform::HostFault::none && !isLink &&
                  SameFile(now, update.dayStatus);
      if (!linkedDay) platform::Disregard(platform::RemoveFile(given));  // not the day copy: made anew below
    }
  }
  if (!linkedDay) {
    HostFile made = HostFile::CreatePrivate(given);
    std::uint64_t at = 0;
    const auto take = [&](std::span<const std::uint8_t> bytes) {
      made.WriteAt(at, bytes);
      at += bytes.size();
    };
    Bytes piece(kPiece);
    if (update.content.keepsOld) {
      FirstBytes kept(ReadEntry(*update.archive, update.name), update.content.keptLength);
      ReadAll(kept, piece, take);
      // At this point the count covers the old bytes alone, so the check has to come before the
      // line break is added. With 100 bytes kept, a line break between and a day copy of 50, the
      // entry ends up at 152 bytes.
      if (at != update.content.keptLength) Refuse("cannot read back " + update.name + " from", update.archivePath, "it ended early");
      if (update.content.crLfBetween) take(Bytes{'\r', '\n'});
    }
    // Bounded by the size noted at the start, so lines added to the day copy since then are not
    // taken in.
    FileStretch fresh(*update.dayCopy, 0, update.dayStatus.size);
    ReadAll(fresh, piece, take);
    // Set after the last write, because writing would move the time again.
    if (const platform::HostFault fault = platform::SetModifiedTime(made.handle(), update.dayStatus.modifiedNs);
        fault != platform::HostFault::none)
      Refuse("cannot set the time of", given, fault);
  }
  // Size and CRC are measured on the very file arj is given, linked or made, and are the yardstick
  // for what it stores.
  const HostFile meant = HostFile::Open(given, platform::Access::read);
  const std::uint64_t size = meant.Status().size;
  const std::uint32_t crc = CrcOfStretch(meant, 0, size);

  // With -e the path of the given file is left out of the stored name, and -y answers questions
  // that nobody is there to answer.
  RunArj({"a", "-y", "-i", "-e", "--", result, given}, update.archivePath, "cannot add " + update.name + " to");

  // What arj wrote, read back: the entry once, of the size and CRC meant,
  // with the day copy's time; the other entries as they were; and the
  // entry's bytes, extracted again, those meant.
  const std::string failing = "cannot add " + update.name + " to";
  // Opened by name after arj has ended, because arj renames a new file into place and a handle
  // from before would still show the old one.
  HostFile written = HostFile::Open(result, platform::Access::readWrite);
  written.Sync();
  const std::vector<ArjEntry> after = EntriesOf(written);
  const auto named = [&](const ArjEntry& e) { return e.name == update.name; };
  const auto found = std::find_if(after.begin(), after.end(), named);
  // The count is tested first: with no entry of the name, found is the end iterator and must not
  // be looked into.
  if (std::count_if(after.begin(), after.end(), named) != 1 || found->size != size || found->crc != crc)
    Refuse(failing, update.archivePath, "arj's archive does not list it with the size and CRC meant");
  const std::int64_t stored = MomentOf(*found);
  const std::int64_t daySeconds = update.dayStatus.modifiedNs / 1000000000;
  // A DOS stamp holds even seconds only, so a day copy of 14:30:11 may come back as 14:30:10; two
  // seconds either way allow for that.
  if (stored < daySeconds - 2 || stored > daySeconds + 2)
    Refuse(failing, update.archivePath, "arj's archive does not keep the day copy's time");
  std::vector<ArjEntry> others;
  std::copy_if(after.begin(), after.end(), std::back_inserter(others), [&](const ArjEntry& e) { return !named(e); });
  std::vector<ArjEntry> kept;
  std::copy_if(before.begin(), before.end(), std::back_inserter(kept), [&](const ArjEntry& e) { return !named(e); });
  const auto sameEntry = [](const ArjEntry& a, const ArjEntry& b) {
    return a.name == b.name && a.size == b.size && a.crc == b.crc && a.stamp == b.stamp;
  };
  // Both lists leave out the entry being added and are compared in order, so a lost, extra,
  // altered or moved entry fails. For a new archive the kept list is empty and no other entry may
  // be there.
  if (!std::equal(others.begin(), others.end(), kept.begin(), kept.end(), sameEntry))
    Refuse(failing, update.archivePath, "the other entries are not as they were");
  {
    // Extracted into a folder of its own, apart from the stored entry's. The block closes the
    // extracted file before the archive is put in place.
    const HostFile back = Extracted(result, *found, "check", update.archivePath);
    CheckedFile readBack(back, found->size, found->crc, update.archivePath);
    FileStretch wanted(meant, 0, size);
    if (!SameBytes(readBack, wanted)) Refuse(failing, update.archivePath, "arj reads back other bytes than were meant");
  }
  // A day copy that was written to during the run is refused here, while the archive at its own
  // name is still the old one.
  const platform::FileStatus day = update.dayCopy->Status();
  if (day.size != update.dayStatus.size || day.modifiedNs != update.dayStatus.modifiedNs)
    Refuse("cannot store", update.dayCopy->path(), "it changed while it was being stored");

  // The archive keeps its owner, group and mode; a new one gets the mode
  // any new file gets, once it is whole.
  platform::FileStatus like = exists ? update.archiveStatus : written.Status();
  if (!exists) like.exists = false;
  written.GiveOwnerAndMode(like, update.archivePath);
  // Flushed again for the owner and mode just given, and before the rename, so that the archive's
  // name does not come to point at data not yet on disk.
  written.Sync();
  // 7-Zip cannot open on Windows what another process holds open for writing.
  written.ReopenFor(platform::Access::read);
  // The check reads the finished archive at its work path, where a refusal still costs nothing but
  // the work.
  if (update.check) update.check(result);
  // Looked at right before the rename, which would silently replace whatever file has taken the
  // name since the archive was locked.
  if (exists) {
    platform::FileStatus now;
    bool isLink = false;
    if (platform::StatName(update.archivePath, now, isLink) != platform::HostFault::none || isLink ||
        !SameFile(now, update.archiveStatus))
      Refuse("cannot change", update.archivePath, "another file took its name while it was being changed");
  }
  const platform::HostFault placed = platform::RenameOver(result, update.archivePath);
  if (placed != platform::HostFault::none) Refuse("cannot put the new archive in place at", update.archivePath, placed);
  // The rename is a change to the directory, so that is flushed too; otherwise a crash could bring
  // back the old name.
  SyncDirectory(DirectoryOf(update.archivePath));
}

}  // namespace kormel::archive
