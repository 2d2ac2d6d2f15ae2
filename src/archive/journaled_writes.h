// Writes in place, behind a journal written only once the first byte is to
// change. Until then each piece is compared with what the archive already
// holds where it goes, and one that is there already is not written again:
// a day's entry rewritten with more lines begins, as a deflate stream cut
// into the same chunks, with the very bytes it had. The journal then keeps
// the old bytes from the first one that changes on, and the header in front
// (`head`), which is written last; the bytes between stay as they were, so
// a roll-back finds them there.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "archive/host_file.h"
#include "archive/journal.h"

namespace kormel::archive {

class JournaledWrites {
 public:
  /// For `archive` (at `archivePath`), whose stretch `head` is rewritten
  /// whatever else changes.
  JournaledWrites(HostFile& archive, std::string archivePath, Stretch head);

  /// Writes `bytes` at `offset`; pieces come in rising order, from the head's
  /// end on, and none below the first one that changed.
  void Data(std::uint64_t offset, std::span<const std::uint8_t> bytes);
  /// Writes the journal, when it is not yet written, keeping the old bytes
  /// from `from` on: before anything but data is written there or behind.
  void Seal(std::uint64_t from);
  /// Makes ready for the data to start again from the head's end: the
  /// journal then keeps all from there on (put back and written anew when
  /// it kept less).
  void Restart();
  /// After a failure: puts the archive back as it was, when anything of it
  /// was written.
  void RollBackIfWritten();
  /// Removes the journal of the finished change.
  void Finish();

  /// Has each piece of data wait, before it is written, for `wait` with
  /// the offset it reaches: for a reader of the old bytes still at work.
  void BeforeWriting(std::function<void(std::uint64_t end)> wait) { wait_ = std::move(wait); }

  /// The journal, once written.
  const WrittenJournal* journal() const { return journal_ ? &*journal_ : nullptr; }

 private:
  void Write(std::uint64_t from);

  HostFile& archive_;
  std::string archivePath_;
  Stretch head_;
  std::uint64_t oldLength_;
  std::optional<WrittenJournal> journal_;
  bool wrote_ = false;
  std::function<void(std::uint64_t)> wait_;
  Bytes there_;  // what the archive holds where a piece goes
};

}  // namespace kormel::archive
