/*
 * Turns zip records into bytes and back. For reading, read_index finds the end record in the
 * file's tail, walks the central directory it points to, and then compares each entry with its
 * local header, so that a caller gets either a consistent index or a Failure. For writing,
 * local_header and central_record share common_fields and extra_field, which keeps the two
 * descriptions of an entry alike. moved_record reuses a record that was read, with a new offset.
 * All numbers are little-endian.
 */
#include "zip_records.hpp"

#include <algorithm>
#include <climits>

#include "failure.hpp"

namespace kzip {

namespace {

constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
// These lengths cover the fixed fields; names, extra fields and comments come on top.
constexpr std::size_t kEndLength = 22;
constexpr std::size_t kCentralLength = 46;
constexpr std::size_t kLocalLength = 30;
constexpr std::size_t kZip64LocatorLength = 20;
constexpr std::uint16_t kUnixMadeBy = (3 << 8) | 20;  // Unix attributes, format 2.0
constexpr std::uint16_t kExtendedTimestamp = 0x5455;  // "UT"
constexpr std::uint16_t kUtf8Name = 1 << 11;

// Does no bounds check: the caller makes sure that at + 1 is inside the span.
std::uint16_t get16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}
// The casts come before the shifts so that a high byte of 0x80 or more does not run into the sign
// bit of an int.
std::uint32_t get32(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
         static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
// Writes the low byte first and drops everything above 16 bits, so callers keep values in range:
// 20 becomes 14 00 in hex.
void put16(Bytes& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(Bytes& b, std::uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}
// Overwrites four bytes that must already exist, unlike put32, which appends.
void set32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

[[noreturn]] void damaged(const File& archive, const std::string& why) {
  throw Failure(archive.path() + " is damaged: " + why);
}
// Has an outcome of its own, so that a caller can tell an archive in another format from a damaged
// one.
[[noreturn]] void needs_zip64(const File& archive) {
  throw Failure(archive.path() + " is a Zip64 archive, which is only added to by zip", Outcome::not_in_place);
}

// The timestamp field has 32 signed bits, which end in January 2038. Times outside the range get
// no such field and keep just their DOS stamp.
bool has_utc_time(std::int64_t modified) { return modified >= 0 && modified <= INT32_MAX; }

// Comes to 9 bytes or none: 2 for the tag, 2 for the length and 5 of data, which are one flag byte
// and the 4 byte time.
Bytes extra_field(const NewEntry& entry) {
  Bytes extra;
  if (!has_utc_time(entry.modified)) return extra;
  put16(extra, kExtendedTimestamp);
  put16(extra, 5);
  extra.push_back(1);  // the modification time only
  put32(extra, static_cast<std::uint32_t>(entry.modified));
  return extra;
}

std::uint16_t name_flags(const std::string& name) {
  // Without the cast, a char that is signed would make bytes from 0x80 up negative, and they would
  // pass as plain ASCII.
  bool plain = std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  return plain ? 0 : kUtf8Name;
}

// Deflate needs format 2.0, a stored entry 1.0.
std::uint16_t version_needed(const NewEntry& entry) { return entry.method == 8 ? 20 : 10; }

// The fields that the local header and the central record share, from the
// version needed to the extra field's length.
void common_fields(Bytes& b, const NewEntry& entry, std::size_t extra_length) {
  // The order of the calls is the layout on disk. They add 26 bytes, which with the 4 byte
  // signature make the 30 of a local header.
  DosStamp stamp = dos_stamp(entry.modified);
  put16(b, version_needed(entry));
  put16(b, name_flags(entry.name));
  put16(b, entry.method);
  put16(b, stamp.time);
  put16(b, stamp.date);
  put32(b, entry.crc);
  put32(b, entry.compressed_size);
  put32(b, entry.size);
  put16(b, static_cast<std::uint32_t>(entry.name.size()));
  put16(b, static_cast<std::uint32_t>(extra_length));
}

}  // namespace

EndRecord find_end_record(std::span<const std::uint8_t> tail, std::uint64_t tail_offset) {
  if (tail.size() < kEndLength) throw Failure("no end record");
  // Walks back from the last place where a record fits. The decrement happens in the test, so the
  // body also sees position 0 without the unsigned index wrapping: a tail of 22 bytes starts at 1
  // and is checked at 0.
  for (std::size_t at = tail.size() - kEndLength + 1; at-- > 0;) {
    if (get32(tail, at) != kEndSignature) continue;
    // The comment must reach exactly to the end of the file; a signature
    // inside a comment or in entry data does not.
    if (at + kEndLength + get16(tail, at + 20) != tail.size()) continue;
    EndRecord end;
    end.position = tail_offset + at;
    std::uint16_t disk = get16(tail, at + 4), directory_disk = get16(tail, at + 6);
    std::uint16_t here = get16(tail, at + 8);
    end.entries = get16(tail, at + 10);
    end.directory_size = get32(tail, at + 12);
    end.directory_offset = get32(tail, at + 16);
    // The count for this disk and the total count must agree, since a single file holds all the
    // entries.
    if (disk != 0 || directory_disk != 0 || here != end.entries) throw Failure("an archive of several disks");
    end.comment.assign(tail.begin() + static_cast<std::ptrdiff_t>(at + kEndLength), tail.end());
    return end;
  }
  throw Failure("no end record");
}

ArchiveIndex read_index(const File& archive) {
  ArchiveIndex index;
  index.length = archive.facts().size;
  // Enough for the longest comment with a Zip64 locator in front of the end record: 22 + 65535 +
  // 20 is 65577 bytes. A smaller file is read whole.
  std::uint64_t tail_length = std::min<std::uint64_t>(index.length, kEndLength + 0xFFFF + kZip64LocatorLength);
  Bytes tail = archive.read_range(index.length - tail_length, tail_length);
  EndRecord end;
  try {
    end = find_end_record(tail, index.length - tail_length);
  } catch (const Failure& failure) {
    // Said again with the archive's name: the one message the caller shows.
    throw Failure(archive.path() + " is not a zip archive (" + failure.what() + ")");
  }
  // Turns the position in the file back into an index into tail.
  std::uint64_t in_tail = end.position - (index.length - tail_length);
  // The length test comes first, because the subtraction would wrap if fewer than 20 bytes lie in
  // front of the record.
  if (in_tail >= kZip64LocatorLength && get32(tail, in_tail - kZip64LocatorLength) == kZip64LocatorSignature)
    needs_zip64(archive);
  // Must precede the sum below, where a field of all ones would be reported as damage.
  if (end.entries == 0xFFFF || end.directory_size == 0xFFFFFFFF || end.directory_offset == 0xFFFFFFFF)
    needs_zip64(archive);
  // Widened to 64 bits so that the sum cannot wrap. Bytes added or lost in front of the directory
  // show here, and once this holds the directory lies inside the file.
  if (std::uint64_t{end.directory_offset} + end.directory_size != end.position)
    damaged(archive, "the central directory does not end at its end record");
  index.directory_offset = end.directory_offset;
  index.directory_size = end.directory_size;
  index.comment = std::move(end.comment);

  Bytes directory = archive.read_range(index.directory_offset, index.directory_size);
  std::size_t at = 0;
  for (std::size_t n = 0; n < end.entries; ++n) {
    // at never passes the end of the directory, so the subtraction cannot wrap; the fixed part
    // must fit before any field is read.
    if (directory.size() - at < kCentralLength || get32(directory, at) != kCentralSignature)
      damaged(archive, "entry " + std::to_string(n + 1) + " of the central directory is not there");
    // The three variable parts follow the fixed 46 bytes: name, extra field and comment.
    std::size_t length = kCentralLength + get16(directory, at + 28) + get16(directory, at + 30) + get16(directory, at + 32);
    if (directory.size() - at < length) damaged(archive, "the central directory is cut short");
    CentralEntry entry;
    entry.flags = get16(directory, at + 8);
    entry.method = get16(directory, at + 10);
    entry.crc = get32(directory, at + 16);
    entry.compressed_size = get32(directory, at + 20);
    entry.size = get32(directory, at + 24);
    entry.local_offset = get32(directory, at + 42);
    // One field of all ones is enough to mean that the real value is in a Zip64 extra field; the
    // last test looks at the disk number.
    if (entry.compressed_size == 0xFFFFFFFF || entry.size == 0xFFFFFFFF || entry.local_offset == 0xFFFFFFFF ||
        get16(directory, at + 34) == 0xFFFF)
      needs_zip64(archive);
    entry.name.assign(directory.begin() + static_cast<std::ptrdiff_t>(at + kCentralLength),
                      directory.begin() + static_cast<std::ptrdiff_t>(at + kCentralLength + get16(directory, at + 28)));
    // Kept byte for byte, so that moved_record can write the entry again with its extra field and
    // comment intact.
    entry.record.assign(directory.begin() + static_cast<std::ptrdiff_t>(at),
                        directory.begin() + static_cast<std::ptrdiff_t>(at + length));
    at += length;
    index.entries.push_back(std::move(entry));
  }
  // Leftover bytes mean that the entry count is too low, the opposite of the case caught at the
  // top of the loop.
  if (at != directory.size()) damaged(archive, "the central directory holds more than its entries");

  // Runs after the whole directory has been parsed, so the file is read at these offsets only when
  // the directory itself holds together.
  for (CentralEntry& entry : index.entries) {
    if (entry.local_offset >= index.directory_offset) damaged(archive, entry.name + " starts after the directory");
    LocalHeader local = read_local_header(archive, entry.local_offset);
    if (local.name != entry.name) damaged(archive, "the local header of " + entry.name + " names " + local.name);
    // Uses the compressed size of the central record, since a local header may hold zero there
    // when the sizes follow the data.
    if (entry.local_offset + local.length + entry.compressed_size > index.directory_offset)
      damaged(archive, "the data of " + entry.name + " runs into the central directory");
    entry.local_length = local.length;
  }
  return index;
}

// Takes two reads, because the name's length is known only from the fixed part. The extra field is
// counted in the length but not read.
LocalHeader read_local_header(const File& archive, std::uint64_t offset) {
  Bytes fixed = archive.read_range(offset, kLocalLength);
  if (get32(fixed, 0) != kLocalSignature) damaged(archive, "no local header at " + std::to_string(offset));
  LocalHeader header;
  header.method = get16(fixed, 8);
  header.crc = get32(fixed, 14);
  header.compressed_size = get32(fixed, 18);
  header.size = get32(fixed, 22);
  std::uint16_t name_length = get16(fixed, 26);
  header.length = kLocalLength + name_length + get16(fixed, 28);
  Bytes name = archive.read_range(offset + kLocalLength, name_length);
  header.name.assign(name.begin(), name.end());
  return header;
}

DosStamp dos_stamp(std::int64_t modified) {
  // Adding one and clearing the lowest bit rounds odd seconds up and leaves even ones alone:
  // 826970401 becomes 826970402, and 826970400 stays.
  LocalTime t = local_time((modified + 1) & ~std::int64_t{1});
  if (t.year < 1980) t = {1980, 1, 1, 0, 0, 0};
  // The year has seven bits counted from 1980, so 127 is the most it can hold.
  if (t.year > 2107) t = {2107, 12, 31, 23, 59, 58};
  DosStamp stamp;
  // Seconds are stored halved to fit five bits: 58 is kept as 29.
  stamp.time = static_cast<std::uint16_t>(t.hour << 11 | t.minute << 5 | t.second / 2);
  stamp.date = static_cast<std::uint16_t>((t.year - 1980) << 9 | t.month << 5 | t.day);
  return stamp;
}

// Must equal the size of what local_header returns, and does so by using the same extra_field. It
// needs just the name and the time, so it can be asked before the checksum and sizes are known.
std::uint64_t local_header_length(const NewEntry& entry) {
  return kLocalLength + entry.name.size() + extra_field(entry).size();
}

// The checksum and both sizes go in as they stand, so they must be set by the time of this call.
Bytes local_header(const NewEntry& entry) {
  Bytes extra = extra_field(entry);
  Bytes b;
  put32(b, kLocalSignature);
  common_fields(b, entry, extra.size());
  b.insert(b.end(), entry.name.begin(), entry.name.end());
  b.insert(b.end(), extra.begin(), extra.end());
  return b;
}

Bytes central_record(const NewEntry& entry) {
  Bytes extra = extra_field(entry);
  Bytes b;
  put32(b, kCentralSignature);
  put16(b, kUnixMadeBy);
  common_fields(b, entry, extra.size());
  put16(b, 0);  // no comment
  put16(b, 0);  // disk 0
  // The internal attributes, where the lowest bit marks a text file.
  put16(b, entry.text ? 1 : 0);
  // The Unix mode in the high half, and the DOS read-only bit, as zip keeps them.
  put32(b, entry.mode << 16 | ((entry.mode & 0200) ? 0 : 1));
  // Starts at byte 42 of the record, the place that read_index reads and moved_record overwrites.
  put32(b, entry.local_offset);
  b.insert(b.end(), entry.name.begin(), entry.name.end());
  b.insert(b.end(), extra.begin(), extra.end());
  return b;
}

// Each value is cut to its field's width, so callers must stay within kMaxEntries and kMaxOffset,
// and keep the comment to 65535 bytes. A count of 65536 would be written as 0.
Bytes end_record(std::size_t entries, std::uint64_t directory_size, std::uint64_t directory_offset,
                 std::span<const std::uint8_t> comment) {
  Bytes b;
  put32(b, kEndSignature);
  put16(b, 0);
  put16(b, 0);
  // Written twice, for this disk and for the whole archive, which find_end_record requires to be
  // equal.
  put16(b, static_cast<std::uint32_t>(entries));
  put16(b, static_cast<std::uint32_t>(entries));
  put32(b, static_cast<std::uint32_t>(directory_size));
  put32(b, static_cast<std::uint32_t>(directory_offset));
  put16(b, static_cast<std::uint32_t>(comment.size()));
  b.insert(b.end(), comment.begin(), comment.end());
  return b;
}

// Changes a copy and leaves the entry as it was. The record must have its fixed 46 bytes, which
// read_index makes sure of.
Bytes moved_record(const CentralEntry& entry, std::uint32_t local_offset) {
  Bytes record = entry.record;
  set32(record, 42, local_offset);
  return record;
}

}  // namespace kzip
