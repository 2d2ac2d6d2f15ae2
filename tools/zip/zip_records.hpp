// The records of a zip archive that kormel-zip reads and writes: the local
// header in front of each entry's data, the central directory and its end
// record. Only the classic format is written; an archive that needs Zip64 is
// recognised and refused.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "posix_file.hpp"

namespace kzip {

using Bytes = std::vector<std::uint8_t>;

// Limits of the classic format: a field of all ones means "look in Zip64".
inline constexpr std::uint64_t kMaxOffset = 0xFFFFFFFEu;
inline constexpr std::size_t kMaxEntries = 0xFFFEu;

struct CentralEntry {
  std::string name;
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint32_t crc = 0;
  std::uint32_t compressed_size = 0;
  std::uint32_t size = 0;
  std::uint32_t local_offset = 0;
  std::uint64_t local_length = 0;  // of the local header with its name and extra field
  Bytes record;  // the central directory record as the archive holds it
};

struct ArchiveIndex {
  std::uint64_t length = 0;            // of the whole file
  std::uint64_t directory_offset = 0;  // where the central directory starts
  std::uint64_t directory_size = 0;
  std::vector<CentralEntry> entries;   // in central directory order
  Bytes comment;
};

// Reads the end record and the central directory, and checks that every
// entry's local header is where the directory says, under the same name, and
// that its data ends before the directory. Not a zip archive, or a damaged
// one: a Failure; one that needs Zip64: a Failure with Outcome::not_in_place.
ArchiveIndex read_index(const File& archive);

// The end record, found in the last bytes of a file: where the central
// directory is. Exposed for the tests.
struct EndRecord {
  std::uint64_t position = 0;
  std::uint16_t entries = 0;
  std::uint32_t directory_size = 0;
  std::uint32_t directory_offset = 0;
  Bytes comment;
};
EndRecord find_end_record(std::span<const std::uint8_t> tail, std::uint64_t tail_offset);

struct LocalHeader {
  std::uint32_t crc = 0;
  std::uint32_t compressed_size = 0;
  std::uint32_t size = 0;
  std::uint16_t method = 0;
  std::uint64_t length = 0;  // of the header with its name and extra field
  std::string name;
};
LocalHeader read_local_header(const File& archive, std::uint64_t offset);

struct DosStamp {
  std::uint16_t time = 0;
  std::uint16_t date = 0;
};
// As zip stamps a file: its local time, rounded up to the even second that
// DOS can hold, within 1980 to 2107.
DosStamp dos_stamp(std::int64_t modified);

// The entry kormel-zip adds.
struct NewEntry {
  std::string name;
  std::int64_t modified = 0;
  std::uint32_t mode = 0;   // st_mode, kept in the external attributes as zip does
  bool text = false;
  std::uint16_t method = 8;  // deflate; 0 (stored) for an empty file
  std::uint32_t crc = 0;
  std::uint32_t compressed_size = 0;
  std::uint32_t size = 0;
  std::uint32_t local_offset = 0;
};
std::uint64_t local_header_length(const NewEntry& entry);
Bytes local_header(const NewEntry& entry);
Bytes central_record(const NewEntry& entry);
Bytes end_record(std::size_t entries, std::uint64_t directory_size, std::uint64_t directory_offset,
                 std::span<const std::uint8_t> comment);
// A copy of a central record that points at a local header elsewhere.
Bytes moved_record(const CentralEntry& entry, std::uint32_t local_offset);

}  // namespace kzip
