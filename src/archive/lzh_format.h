// LZH, written by the archiver itself: -lh5- on the processors the process
// may use, header level 2. A new member is appended over the archive's end
// mark, the last member replaced by cutting the archive at it, each under
// the journal; any other update written once on a copy. Members of header
// levels 0, 1 and 2 packed with -lh0-, -lh5-, -lh6- or -lh7- are read, so
// that an archive another LZH tool made takes today's member too. Every
// result is read back from the flushed file before it stands.
#pragma once

#include <cstdint>
#include <span>

#include "archive/archive_format.h"
#include "archive/lzh_header.h"
#include "archive/lzh_walker.h"

namespace kormel::archive {

/// A file's bytes as the LZH code reads an archive.
class LzhFileBytes : public LzhByteSource {
 public:
  explicit LzhFileBytes(const HostFile& file) : file_(file) {}
  std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) override;

 private:
  const HostFile& file_;
};

/// The facts the archiver weighs an LZH member by.
EntryFacts FactsOf(const LzhMemberHeader& member);

/// Whether `found`, read back, is the member that was written as `wanted`
/// at `offset`: the same name, method, sizes and CRC-16, at that place.
bool ReadsBackAs(const LzhMemberHeader& found, const LzhNewMember& wanted, std::uint64_t offset);

/// Members of one listing and of another that hold the same: names,
/// methods, sizes and CRC-16s in the same order (their places may differ).
bool SameMembers(const std::vector<LzhMemberHeader>& a, const std::vector<LzhMemberHeader>& b);

class LzhFormat : public ArchiveFormat {
 public:
  std::vector<EntryFacts> List(const HostFile& archive) override;
  std::unique_ptr<ByteSource> ReadEntry(const HostFile& archive, const std::string& name) override;
  void Apply(const Update& update) override;

 private:
  const LzhMemberHeader& Member(const std::string& name) const;
  void ChangeInPlace(const Update& update, const LzhMemberHeader* replaced);
  void WriteOnCopy(const Update& update);

  LzhListing listing_;  // of the archive listed
};

}  // namespace kormel::archive
