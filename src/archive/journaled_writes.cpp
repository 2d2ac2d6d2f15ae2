/*
 * Holds writes back until a piece differs from what the archive has, then journals the old bytes
 * from there on and writes straight through. `journal_` steers every step: while it is empty,
 * pieces are compared; once set, they go out whole. A change ends in Finish, which drops the
 * journal, or in RollBackIfWritten, which plays it back.
 */
#include "archive/journaled_writes.h"

#include <algorithm>

#include "archive/kill_point.h"

namespace kormel::archive {

JournaledWrites::JournaledWrites(HostFile& archive, std::string archivePath, Stretch head)
    : archive_(archive), archivePath_(std::move(archivePath)), head_(head), oldLength_(archive.Status().size) {}

void JournaledWrites::Write(std::uint64_t from) {
  // Nothing past the old end is kept, and the head no further than the
  // bytes kept behind it begin.
  const std::uint64_t tail = std::min(from, oldLength_);
  Stretch head = head_;
  // With a head of 40 bytes at 600, a tail from 620 cuts the head to 20, so no byte is kept twice;
  // a tail from 600 leaves none.
  head.length = head.offset < tail ? std::min(head.length, tail - head.offset) : 0;
  journal_ = WriteJournal(archive_, archivePath_, tail, head);
  KillPoint("after-journal");
}

void JournaledWrites::Data(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  std::size_t same = 0;
  if (!journal_) {
    if (offset < oldLength_) {
      // Only bytes below the old end can match: 500 bytes at 900 in a 1200-byte archive compare
      // 300.
      there_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), oldLength_ - offset)));
      archive_.ReadAt(offset, there_);
      const auto differs = std::mismatch(there_.begin(), there_.end(), bytes.begin()).first;
      same = static_cast<std::size_t>(differs - there_.begin());
    }
    if (same == bytes.size()) return;
    Write(offset + same);
  } else if (offset < journal_->journal.tailOffset) {
    Refuse("cannot write", archivePath_, "a piece would go in front of the bytes its journal keeps");
  }
  if (wait_) wait_(offset + bytes.size());
  archive_.WriteAt(offset + same, bytes.subspan(same));
  if (!wrote_) KillPoint("mid-data");
  wrote_ = true;
}

void JournaledWrites::Seal(std::uint64_t from) {
  if (!journal_) Write(from);
}

void JournaledWrites::Restart() {
  const std::uint64_t dataStart = head_.offset + head_.length;
  if (journal_ && journal_->journal.tailOffset <= dataStart) return;  // it keeps all that may change
  RollBackIfWritten();
  Write(dataStart);
}

void JournaledWrites::RollBackIfWritten() {
  if (!journal_) return;
  // The roll-back overwrites too, so it waits as for a piece reaching the largest offset.
  if (wait_) wait_(UINT64_MAX);
  RollBack(archive_, archivePath_, *journal_);
  journal_.reset();
}

void JournaledWrites::Finish() {
  if (journal_) Retire(*journal_);
  journal_.reset();
}

}  // namespace kormel::archive
