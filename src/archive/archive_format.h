// What the archiver asks of an archive format, and how it picks the way an
// update goes: a new entry appended in place, the archive's last entry
// replaced in place (today's, normally), or, for an entry of the same name
// further in, the archive written once anew on a copy. The journal, the
// day-file rule and the checks are the archiver's, the same for every format.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "archive/byte_source.h"
#include "archive/host_file.h"
#include "platform/file_system.h"

namespace kormel::archive {

/// An entry as the archive's own directory gives it.
struct EntryFacts {
  std::string name;
  std::uint64_t size = 0;
  std::uint32_t crc = 0;
  /// The time the entry keeps (seconds since the epoch): the exact one where
  /// the archive has it, else its local time stamp.
  std::int64_t modified = 0;
};

enum class UpdateKind {
  create,       ///< no archive yet: written on a copy and put in place
  append,       ///< no entry of the name: a new one in place, under the journal
  replaceLast,  ///< the archive's last entry has the name: replaced in place, under the journal
  rewrite,      ///< an entry further in has the name: the archive written anew on a copy
};

/// The way the update goes, for an archive that `exists` with `entries`
/// (in the order their data lies in it); fails when more than one entry has
/// the name, since the archive would then not say which is the day's.
UpdateKind PlanUpdate(bool exists, const std::vector<EntryFacts>& entries, const std::string& name,
                      const std::string& archivePath);

/// What the new entry holds: the day copy alone, or the stored entry's
/// first `keptLength` bytes, a CR LF when `crLfBetween`, then the day copy.
struct NewContent {
  bool keepsOld = false;
  std::uint64_t keptLength = 0;
  bool crLfBetween = false;
};

/// One update, planned.
struct Update {
  UpdateKind kind = UpdateKind::create;
  std::string archivePath;           ///< the archive itself, links resolved
  HostFile* archive = nullptr;       ///< open and locked, unless kind is create
  platform::FileStatus archiveStatus;  ///< whose owner, group and mode the result keeps
  const HostFile* dayCopy = nullptr;
  platform::FileStatus dayStatus;
  std::string name;                  ///< the entry's name
  NewContent content;
  /// When set, the stored entry of the name is still to be weighed against
  /// the day copy: this reads it and sets `content`, and the format calls
  /// it (once) before it relies on `content`.
  std::function<void()> weigh;
  /// The independent reader's look at the written archive (the archive
  /// itself after a change in place, the copy otherwise), before it stands.
  std::function<void(const std::string& written)> check;
};

/// The new entry's bytes, made anew as often as a writer reads them.
struct EntryContent {
  SourceMaker make;
  std::uint64_t size = 0;
};

/// The new entry of `update` made as `how` says; `old` reads the stored
/// entry, for content that keeps it.
EntryContent ContentOf(const Update& update, const NewContent& how, SourceMaker old);
/// What `update`'s new entry holds, once weighed (`update.content`).
EntryContent ContentOf(const Update& update, SourceMaker old);

/// Seconds since the epoch of a time in nanoseconds, rounded down.
std::int64_t SecondsOf(std::int64_t ns);

/// Fails when the day copy changed while it was being stored.
void CheckDayCopyUnchanged(const Update& update);

/// The stretches of the old archive copied as they are into a copy, with
/// the CRC of the bytes read for each, so that the copy can be read back.
class CopiedStretches {
 public:
  /// Copies `length` bytes of `from` at `offset` into `to` at `toAt`.
  void Copy(const HostFile& from, std::uint64_t offset, std::uint64_t length, HostFile& to, std::uint64_t toAt);
  /// Fails unless every stretch reads back from `copy` as it was read.
  void CheckReadBack(const HostFile& copy, const std::string& archivePath) const;

 private:
  struct Stretch {
    std::uint64_t at, length;
    std::uint32_t crc;
  };
  std::vector<Stretch> stretches_;
};

/// Puts a whole copy, written and read back, in the archive's place: it
/// gets the archive's owner, group and mode (a new archive the mode any new
/// file gets), is flushed, passes the independent reader, and is renamed
/// over the archive, whose directory is flushed then.
void PutCopyInPlace(HostFile& copy, const Update& update);

class ArchiveFormat {
 public:
  virtual ~ArchiveFormat() = default;
  /// The archive's entries, in the order their data lies; fails on an
  /// archive that cannot be read.
  virtual std::vector<EntryFacts> List(const HostFile& archive) = 0;
  /// The entry `name` read back as the bytes it stands for; the stream fails
  /// at its end when they do not match its size and CRC.
  virtual std::unique_ptr<ByteSource> ReadEntry(const HostFile& archive, const std::string& name) = 0;
  /// Carries out the update: a failure leaves the archive as it was.
  virtual void Apply(const Update& update) = 0;
  /// Whether Apply takes an update still to be weighed (`Update::weigh`),
  /// so that it can weigh while it writes; otherwise the archiver weighs first.
  virtual bool WeighsAsItWrites() const { return false; }
};

}  // namespace kormel::archive
