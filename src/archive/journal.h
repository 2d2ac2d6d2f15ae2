// The journal of a change in place. Before the archiver writes over the end
// of an archive (an entry appended over the old central directory, or the
// last entry replaced), it saves beside the archive, under a fixed hidden
// name, what it will overwrite: the old length, the old bytes from the
// first one it writes on, and, where the change rewrites a header in front
// of bytes it leaves as they are, that header's old bytes too. The journal
// names the archive it belongs to by its name and its identity (device and
// inode), and by a CRC of a guard stretch in front of what it keeps, which
// the change leaves alone.
//
// A run killed in the middle leaves the journal; the next run plays it back
// only when the journal is a regular file of the run's user (or root), whole
// by its CRCs, and bound to the archive as it is now, and only once it holds
// the archive's lock, which a live run keeps for as long as it works.
// Anything else is left as it is.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "archive/host_file.h"

namespace kormel::archive {

struct Journal {
  std::string archive;  ///< the archive's name in its directory
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t oldLength = 0;
  std::uint64_t tailOffset = 0;  ///< where the kept bytes of the end start
  /// A stretch in front of the end kept as well (a header the change
  /// rewrites while the bytes between it and the end stay); none when 0.
  std::uint64_t headOffset = 0;
  std::uint32_t headLength = 0;
  std::uint32_t headCrc = 0;
  std::uint32_t guardLength = 0;  ///< in front of the first kept byte
  std::uint32_t guardCrc = 0;
  std::uint32_t tailCrc = 0;  ///< of the kept bytes, oldLength - tailOffset of them
};

/// ".NAME.kormel-journal": hidden, so that wildcard deletions never match it.
std::string JournalName(const std::string& archive);
/// The archive's name a journal name stands for; empty for another name.
std::string ArchiveOfJournalName(const std::string& name);

/// The journal's header, which the kept bytes follow.
Bytes EncodeHeader(const Journal& journal);
/// The journal a header describes and the header's length, or nothing when
/// the bytes are no whole header (cut short, damaged, another format).
std::optional<Journal> DecodeHeader(std::span<const std::uint8_t> bytes, std::size_t& length);
/// The longest header there is, for reading one.
inline constexpr std::size_t kLongestHeader = 4096 + 128;

/// A journal written and flushed, with its file open.
struct WrittenJournal {
  Journal journal;
  std::string path;
  HostFile file;
  std::uint64_t headAt = 0;  ///< where the kept head starts in the journal file
  std::uint64_t tailAt = 0;  ///< where the kept bytes of the end start in the journal file
};

/// A stretch of the archive.
struct Stretch {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};

/// Writes the journal of a change from `tailOffset` on to the archive at
/// `archivePath` (open in `archive`), and of the stretch `head` in front of
/// it when that is not empty, beside the archive, and flushes it and the
/// directory. A name that is taken (a journal planted there) fails.
WrittenJournal WriteJournal(const HostFile& archive, const std::string& archivePath, std::uint64_t tailOffset,
                            Stretch head = {});

/// Puts the archive back as the journal saw it, flushes it, and removes the
/// journal; a journal that does not fit the archive fails, both kept.
void RollBack(HostFile& archive, const std::string& archivePath, const WrittenJournal& written);

/// Removes the journal of a finished change and flushes the directory.
void Retire(const WrittenJournal& written);

/// What every run does first in the archive's directory: plays back the
/// journals that killed runs left there, as far as they may be trusted.
/// `standing` is the name of the archive the run is to write, open and
/// locked by it in `locked` (not open when it does not exist yet): a journal
/// of it that may not be played back stands in its way, and the run fails.
void RecoverJournals(const std::string& directory, const std::string& standing, HostFile& locked);

}  // namespace kormel::archive
