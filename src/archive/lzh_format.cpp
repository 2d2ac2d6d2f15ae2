#include "archive/lzh_format.h"

#include <algorithm>

#include "archive/journal.h"
#include "archive/kill_point.h"
#include "archive/lzh_crc16.h"
#include "archive/lzh_encoder.h"
#include "archive/lzh_member_reader.h"
#include "archive/work_names.h"
#include "base/failure.h"
#include "platform/process_self.h"

namespace kormel::archive {
namespace {

constexpr std::size_t kPiece = 256 * 1024;
constexpr std::uint8_t kEndMark = 0;

std::int64_t LocalMoment(const LzhCivilTime& c) {
  platform::LocalTime t;
  t.year = c.year;
  t.month = c.month;
  t.day = c.day;
  t.hour = c.hour;
  t.minute = c.minute;
  t.second = c.second;
  return platform::MomentOfLocalTime(t);
}

// The LZH code's failures say only why: the archive is what they concern.
LzhListing ListOf(const HostFile& archive) {
  const base::FailureSubject subject("cannot read the archive", archive.path());
  LzhFileBytes bytes(archive);
  LzhListing listing = ListLzhMembers(bytes, LocalMoment);
  // An LZH tool's archive ends with its end mark, even one with no member
  // in it: a file with neither is no archive, and is never written into.
  if (listing.members.empty() && !listing.has_end_mark)
    Refuse("cannot read the archive", archive.path(), "it is empty, and no LZH archive");
  return listing;
}

// A member's data, decoded as a stream from where its bytes are kept.
class MemberSource : public ByteSource {
 public:
  MemberSource(const HostFile& file, const LzhMemberHeader& member, std::string archivePath)
      : bytes_(file), name_(member.name), archivePath_(std::move(archivePath)) {
    const base::FailureSubject subject("cannot read back " + name_ + " from", archivePath_);
    reader_ = std::make_unique<LzhMemberReader>(bytes_, member);
  }
  std::size_t Read(std::span<std::uint8_t> into) override {
    const base::FailureSubject subject("cannot read back " + name_ + " from", archivePath_);
    return reader_->Read(into);
  }

 private:
  LzhFileBytes bytes_;
  std::string name_;
  std::string archivePath_;
  std::unique_ptr<LzhMemberReader> reader_;
};

// The member as written: its header at `at`, its data, the end mark after
// it, the file cut there and flushed. The data is packed as -lh5- (each
// chunk unpacked again and compared by the encoder) or, where that does not
// make it smaller, stored as it is.
LzhNewMember StoreMember(HostFile& target, std::uint64_t at, const EntryContent& content, const Update& update) {
  const base::FailureSubject subject("cannot add " + update.name + " to", update.archivePath);
  LzhNewMember member;
  member.name = update.name;
  member.time = SecondsOf(update.dayStatus.modifiedNs);
  member.unix_mode = static_cast<std::uint16_t>(0100000 | (update.dayStatus.permissions & 07777));
  member.original_size = content.size;
  const std::uint64_t dataAt = at + WriteLzhLevel2Header(member).size();  // its length is the name's alone
  std::uint64_t written = 0;
  {
    LzhEncoder encoder(platform::UsableProcessors(), [&](std::span<const std::uint8_t> piece) {
      target.WriteAt(dataAt + written, piece);
      if (written == 0) KillPoint("mid-data");
      written += piece.size();
    });
    std::unique_ptr<ByteSource> source = content.make();
    Bytes piece(static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, std::max<std::uint64_t>(content.size, 1))));
    ReadAll(*source, piece, [&](std::span<const std::uint8_t> bytes) { encoder.Write(bytes); });
    encoder.Finish();
    if (encoder.original_size() != content.size) Refuse("cannot store", update.name, "it changed while it was read");
    member.crc = encoder.crc();
    member.packed_size = encoder.packed_size();
  }
  member.method = LzhMethodFor(member.original_size, member.packed_size);
  if (member.method == LzhMethod::lh0) {
    // What does not shrink is stored as it is; the packed bytes written
    // first are written over.
    std::unique_ptr<ByteSource> again = content.make();
    Bytes piece(static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, std::max<std::uint64_t>(content.size, 1))));
    LzhCrc16 crc;
    std::uint64_t stored = 0;
    ReadAll(*again, piece, [&](std::span<const std::uint8_t> bytes) {
      target.WriteAt(dataAt + stored, bytes);
      crc.Update(bytes);
      stored += bytes.size();
    });
    if (stored != content.size || crc.value() != member.crc)
      Refuse("cannot store", update.name, "it changed while it was read");
    member.packed_size = content.size;
  }
  const std::uint64_t end = dataAt + member.packed_size;
  target.WriteAt(end, std::span<const std::uint8_t>(&kEndMark, 1));
  target.WriteAt(at, WriteLzhLevel2Header(member));
  target.CutTo(end + 1);
  target.Sync();
  KillPoint("after-directory");
  return member;
}

// Reads the flushed archive back: it lists the new member once, where it
// was written, with its sizes and CRC-16, the others as they were, and
// ends with the end mark; the day copy did not change.
void CheckWritten(const HostFile& target, const LzhNewMember& member, std::uint64_t at,
                  const std::vector<LzhMemberHeader>& others, const Update& update) {
  const LzhListing now = ListOf(target);
  const auto same = [&](const LzhMemberHeader& m) { return m.name == member.name; };
  const auto found = std::find_if(now.members.begin(), now.members.end(), same);
  if (std::count_if(now.members.begin(), now.members.end(), same) != 1 || !ReadsBackAs(*found, member, at))
    Refuse("cannot add " + member.name + " to", update.archivePath, "its header written does not read back as stored");
  if (!now.has_end_mark || now.end_offset + 1 != target.Status().size)
    Refuse("cannot add " + member.name + " to", update.archivePath, "its end mark written does not read back");
  std::vector<LzhMemberHeader> rest;
  std::copy_if(now.members.begin(), now.members.end(), std::back_inserter(rest),
               [&](const LzhMemberHeader& m) { return !same(m); });
  if (!SameMembers(rest, others))
    Refuse("cannot add " + member.name + " to", update.archivePath, "the other members are not as they were");
  CheckDayCopyUnchanged(update);
}

}  // namespace

std::size_t LzhFileBytes::ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) {
  return file_.ReadSomeAt(offset, into);
}

EntryFacts FactsOf(const LzhMemberHeader& member) {
  EntryFacts facts;
  facts.name = member.name;
  facts.size = member.original_size;
  facts.crc = member.crc;
  facts.modified = member.time;
  return facts;
}

bool ReadsBackAs(const LzhMemberHeader& found, const LzhNewMember& wanted, std::uint64_t offset) {
  return found.offset == offset && found.name == wanted.name && found.level == 2 && found.method == wanted.method &&
         found.packed_size == wanted.packed_size && found.original_size == wanted.original_size &&
         found.crc == wanted.crc && found.time == wanted.time;
}

bool SameMembers(const std::vector<LzhMemberHeader>& a, const std::vector<LzhMemberHeader>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const LzhMemberHeader& x, const LzhMemberHeader& y) {
    return x.name == y.name && x.method_name == y.method_name && x.header_size == y.header_size &&
           x.packed_size == y.packed_size && x.original_size == y.original_size && x.crc == y.crc;
  });
}

std::vector<EntryFacts> LzhFormat::List(const HostFile& archive) {
  listing_ = ListOf(archive);
  std::vector<EntryFacts> facts;
  for (const LzhMemberHeader& member : listing_.members) facts.push_back(FactsOf(member));
  return facts;
}

const LzhMemberHeader& LzhFormat::Member(const std::string& name) const {
  for (const LzhMemberHeader& member : listing_.members) {
    if (member.name == name) return member;
  }
  Refuse("cannot find " + name + " in", "the archive", "it is not there");
}

std::unique_ptr<ByteSource> LzhFormat::ReadEntry(const HostFile& archive, const std::string& name) {
  return std::make_unique<MemberSource>(archive, Member(name), archive.path());
}

void LzhFormat::Apply(const Update& update) {
  switch (update.kind) {
    case UpdateKind::append: ChangeInPlace(update, nullptr); break;
    case UpdateKind::replaceLast: ChangeInPlace(update, &Member(update.name)); break;
    case UpdateKind::create:
    case UpdateKind::rewrite: WriteOnCopy(update); break;
  }
}

void LzhFormat::ChangeInPlace(const Update& update, const LzhMemberHeader* replaced) {
  HostFile& archive = *update.archive;
  const EntryContent sized = ContentOf(update, {});
  if (sized.size > kLzhMaxMemberSize)
    Refuse("cannot add " + update.name + " to", update.archivePath, "it is 4 GiB or larger, more than an LZH header holds");
  // Over the end mark, and whatever follows it, or over the last member.
  const std::uint64_t at = replaced != nullptr ? replaced->offset : listing_.end_offset;
  WrittenJournal journal = WriteJournal(archive, update.archivePath, at);
  KillPoint("after-journal");
  try {
    // The stored member's bytes, when the new one begins with them, come
    // from the journal: the archive's own are being written over.
    const HostFile& kept = journal.file;
    const std::string archivePath = update.archivePath;
    LzhMemberHeader old = replaced != nullptr ? *replaced : LzhMemberHeader{};
    old.offset = journal.tailAt;
    const EntryContent content = ContentOf(update, [&kept, old, archivePath] {
      return std::make_unique<MemberSource>(kept, old, archivePath);
    });
    std::vector<LzhMemberHeader> others;
    for (const LzhMemberHeader& m : listing_.members) {
      if (m.name != update.name) others.push_back(m);
    }
    const LzhNewMember member = StoreMember(archive, at, content, update);
    CheckWritten(archive, member, at, others, update);
    // 7-Zip cannot open on Windows what another process holds open for writing.
    archive.ReopenFor(platform::Access::read);
    if (update.check) update.check(update.archivePath);
    Retire(journal);
  } catch (...) {
    // Put back at once rather than by the next run; the reason is thrown on.
    archive.ReopenFor(platform::Access::readWrite);
    RollBack(archive, update.archivePath, journal);
    throw;
  }
}

void LzhFormat::WriteOnCopy(const Update& update) {
  HostFile copy = CreateWorkFile(update.archivePath);
  const std::string copyPath = copy.path();
  try {
    CopiedStretches copied;
    std::vector<LzhMemberHeader> others;
    std::uint64_t at = 0;
    SourceMaker old = [] { return std::unique_ptr<ByteSource>(); };
    if (update.kind != UpdateKind::create) {
      // The other members go over as they are, header and data, in their order.
      const HostFile& archive = *update.archive;
      for (const LzhMemberHeader& m : listing_.members) {
        if (m.name == update.name) continue;
        const std::uint64_t length = m.end_offset() - m.offset;
        copied.Copy(archive, m.offset, length, copy, at);
        others.push_back(m);
        at += length;
      }
      if (update.content.keepsOld) {
        const LzhMemberHeader stored = Member(update.name);
        const std::string archivePath = update.archivePath;
        old = [&archive, stored, archivePath] { return std::make_unique<MemberSource>(archive, stored, archivePath); };
      }
    }
    const EntryContent content = ContentOf(update, old);
    if (content.size > kLzhMaxMemberSize)
      Refuse("cannot add " + update.name + " to", update.archivePath, "it is 4 GiB or larger, more than an LZH header holds");
    const LzhNewMember member = StoreMember(copy, at, content, update);
    CheckWritten(copy, member, at, others, update);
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
