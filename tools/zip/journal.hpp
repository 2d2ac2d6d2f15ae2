// The journal of an append in place. Before kormel-zip writes over an
// archive's central directory, it saves beside the archive what it will
// overwrite: the old length, and the old central directory and end record.
// Every run first rolls back the journals that it finds in the directory, so
// that a run killed in the middle of an append leaves the old archive behind,
// and removes a journal only once the new archive is flushed and checked.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "posix_file.hpp"
#include "zip_records.hpp"

namespace kzip {

struct Journal {
  std::string archive;            // the archive's name in its directory
  std::uint64_t old_length = 0;
  std::uint64_t tail_offset = 0;  // where the overwritten bytes start
  // A CRC of the bytes just before tail_offset, which the append leaves alone:
  // a journal is only rolled back into the archive it was written for.
  std::uint32_t guard_length = 0;
  std::uint32_t guard_crc = 0;
  Bytes tail;                     // the old bytes from tail_offset to the end
};

// ".NAME.kormel-journal": hidden, so that wildcard deletions never match it.
std::string journal_name(const std::string& archive);
bool is_journal_name(const std::string& name);

Bytes encode(const Journal& journal);
// The journal, or nothing when it is torn (cut short or damaged): it was never
// completely flushed, so the archive was never touched.
std::optional<Journal> decode(std::span<const std::uint8_t> bytes);

// What an append that writes from tail_offset on will overwrite.
Journal journal_for(const File& archive, const std::string& name, std::uint64_t tail_offset);
// Writes the journal beside the archive and flushes it and the directory.
void write_journal(const Directory& directory, const Journal& journal);
// Puts the archive back as the journal saw it, flushes it, and removes the journal.
void roll_back(const Directory& directory, const Journal& journal);
// Rolls back every journal in the directory; a torn one is only removed.
void roll_back_all(const Directory& directory);
// Removes the journal of a finished append and flushes the directory.
void retire(const Directory& directory, const Journal& journal);

}  // namespace kzip
