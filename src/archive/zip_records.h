// The records of a zip archive: the local header in front of each entry's
// data, the central directory and its end records, Zip64 among them (read
// always; written where a size, an offset or the count passes the classic
// format's limits, or where the archive had them already).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "archive/host_file.h"

namespace kormel::archive {

/// One entry of the central directory, as the archive holds it.
struct CentralEntry {
  std::string name;
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint16_t dosTime = 0;
  std::uint16_t dosDate = 0;
  std::uint32_t crc = 0;
  std::uint64_t compressedSize = 0;
  std::uint64_t size = 0;
  std::uint64_t localOffset = 0;
  std::uint64_t localLength = 0;  ///< of the local header with its name and extra field
  /// The exact modification time (seconds since the epoch) of an extended
  /// timestamp, when the entry has one.
  bool hasUnixTime = false;
  std::int64_t unixTime = 0;
  Bytes record;  ///< the central directory record as the archive holds it
};

/// What the archive's directory tells.
struct ArchiveIndex {
  std::uint64_t length = 0;           ///< of the whole file
  std::uint64_t directoryOffset = 0;  ///< where the central directory starts
  std::uint64_t directorySize = 0;
  bool zip64End = false;              ///< the archive ends in Zip64 end records
  std::vector<CentralEntry> entries;  ///< in central directory order
  Bytes comment;
};

/// Reads the end records and the central directory, and checks that every
/// entry's local header is where the directory says, under the same name,
/// and that its data ends before the directory. Refuses (names the archive
/// and the damage) what is not a whole zip archive.
ArchiveIndex ReadIndex(const HostFile& archive);

/// The local header's fields the check compares.
struct LocalHeader {
  std::uint16_t method = 0;
  std::uint32_t crc = 0;
  std::uint64_t compressedSize = 0;
  std::uint64_t size = 0;
  std::uint64_t length = 0;  ///< of the header with its name and extra field
  std::string name;
};
LocalHeader ReadLocalHeader(const HostFile& archive, std::uint64_t offset);

/// A DOS time and date, as zip stamps a file: its local time rounded up to
/// the even second, within 1980 to 2107.
struct DosStamp {
  std::uint16_t time = 0;
  std::uint16_t date = 0;
};
DosStamp DosStampOf(std::int64_t modified);

/// The entry the archiver adds.
struct NewEntry {
  std::string name;
  std::int64_t modified = 0;   ///< seconds since the epoch
  std::uint32_t mode = 0;      ///< permission bits, kept in the external attributes as zip does
  bool text = false;
  std::uint16_t method = 8;    ///< deflate; 0 (stored)
  std::uint32_t crc = 0;
  std::uint64_t compressedSize = 0;
  std::uint64_t size = 0;
  std::uint64_t localOffset = 0;
  /// The local header holds Zip64 sizes: chosen before the data is written,
  /// from the size, since the header's length must not change afterwards.
  bool zip64Local = false;
};
/// Whether an entry of `size` bytes gets Zip64 sizes in its local header.
bool NeedsZip64Local(std::uint64_t size);
std::uint64_t LocalHeaderLength(const NewEntry& entry);
Bytes LocalHeaderOf(const NewEntry& entry);
Bytes CentralRecordOf(const NewEntry& entry);

/// The end of an archive: a Zip64 end record and locator when `zip64` or
/// when a value needs them, then the classic end record.
Bytes EndRecords(std::uint64_t entries, std::uint64_t directorySize, std::uint64_t directoryOffset,
                 std::span<const std::uint8_t> comment, bool zip64);

/// A copy of a central record that points at a local header elsewhere.
Bytes MovedRecord(const CentralEntry& entry, std::uint64_t localOffset);

}  // namespace kormel::archive
