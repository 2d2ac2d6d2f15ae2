/*
 * Turns zip structures into little-endian bytes and back. Reading begins at the archive's tail:
 * ReadIndex finds the end record, follows a Zip64 locator in front of it, parses the directory
 * they describe, then checks each entry against its local header. Writing starts from a NewEntry,
 * whose zip64Local must be settled before its local header is measured or built, and whose final
 * crc, sizes and offset must be set before its central record is built. The writers only return
 * bytes; their order in the file is up to the caller. Both directions rest on one convention: an
 * all-ones 32-bit field sends the reader to a Zip64 block.
 */
#include "archive/zip_records.h"

#include <algorithm>
#include <climits>

#include "platform/process_self.h"

namespace kormel::archive {
namespace {

constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
// These lengths cover the fixed parts only; names, extra fields and comments come on top.
constexpr std::size_t kEndLength = 22;
constexpr std::size_t kCentralLength = 46;
constexpr std::size_t kLocalLength = 30;
constexpr std::size_t kZip64EndLength = 56;
constexpr std::size_t kZip64LocatorLength = 20;
constexpr std::uint16_t kUnixMadeBy = (3 << 8) | 45;  // Unix attributes, format 4.5 (Zip64)
constexpr std::uint16_t kZip64Extra = 0x0001;
constexpr std::uint16_t kExtendedTimestamp = 0x5455;  // "UT"
constexpr std::uint16_t kUtf8Name = 1 << 11;
constexpr std::uint32_t kAllOnes32 = 0xFFFFFFFF;
// The choice is made from the uncompressed size, before the compressed size is known. Starting 256
// MiB below 4 GiB leaves room for data that grows in compression to still fit a 32-bit field.
constexpr std::uint64_t kZip64LocalFrom = 0xF0000000;

// There is no bounds check in the Get functions: the caller must know that the bytes from `at` on
// exist.
std::uint16_t Get16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}
// The upper half is widened before the shift; as a promoted int, a half of 0x8000 or more would be
// shifted into the sign bit.
std::uint32_t Get32(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(Get16(b, at)) | static_cast<std::uint32_t>(Get16(b, at + 2)) << 16;
}
std::uint64_t Get64(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint64_t>(Get32(b, at)) | static_cast<std::uint64_t>(Get32(b, at + 4)) << 32;
}
// Appends the lowest `length` bytes, low byte first, and drops higher bits silently: Put(b,
// 0x0403, 2) appends 03 04.
void Put(Bytes& b, std::uint64_t v, int length) {
  for (int i = 0; i < length; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
// Overwrites bytes that must already exist; the buffer never grows, so spans into it stay valid.
void Set(Bytes& b, std::size_t at, std::uint64_t v, int length) {
  for (int i = 0; i < length; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
// 0xFFFFFFFF itself also counts as too large, because in the field it means "look in Zip64".
std::uint32_t Capped(std::uint64_t v) { return v >= kAllOnes32 ? kAllOnes32 : static_cast<std::uint32_t>(v); }

[[noreturn]] void Damaged(const HostFile& archive, const std::string& why) {
  Refuse("cannot read the archive", archive.path(), "it is damaged: " + why);
}

// Walks an extra field's blocks: calls take(id, offset of its data, length).
template <typename Take>
void ForEachExtra(std::span<const std::uint8_t> extra, Take take) {
  std::size_t at = 0;
  // `at` never passes the end, since a block is checked before it is skipped, so the subtraction
  // cannot wrap. One to three leftover bytes are ignored.
  while (extra.size() - at >= 4) {
    const std::uint16_t id = Get16(extra, at), length = Get16(extra, at + 2);
    // A block that claims more bytes than remain ends the walk without an error; callers notice
    // only if a value they need was not delivered.
    if (extra.size() - at - 4 < length) return;
    take(id, at + 4, length);
    at += 4u + length;
  }
}

// Fills in the values a Zip64 extra block holds for the fixed fields that
// are all ones, in the format's order: size, compressed size, local offset.
bool ReadZip64Values(std::span<const std::uint8_t> extra, std::uint64_t* fields[], int count) {
  // With size and offset all ones but a compressed size of 100, the block's first eight bytes go
  // to the size and the next eight to the offset. If there is no Zip64 block, the fields stay all
  // ones and the last loop makes the result false.
  bool ok = true;
  ForEachExtra(extra, [&](std::uint16_t id, std::size_t at, std::uint16_t length) {
    if (id != kZip64Extra) return;
    std::size_t used = 0;
    for (int i = 0; i < count; ++i) {
      // A field that fits its 32 bits takes no room in the block, so `used` must not advance for
      // it.
      if (*fields[i] != kAllOnes32) continue;
      if (length - used < 8) {
        ok = false;
        // This leaves only the lambda; the walk continues, but `ok` stays false.
        return;
      }
      *fields[i] = Get64(extra, at + used);
      used += 8;
    }
  });
  for (int i = 0; i < count; ++i) ok = ok && *fields[i] != kAllOnes32;
  return ok;
}

// The timestamp block has four bytes for a signed time; a time outside this range gets no block
// and keeps just its DOS stamp.
bool HasUtcTime(std::int64_t modified) { return modified >= 0 && modified <= INT32_MAX; }

// The result is empty or nine bytes long: id, length, one flag byte and four bytes of time. Local
// header, central record and LocalHeaderLength all use it, so their lengths agree.
Bytes TimestampExtra(const NewEntry& entry) {
  Bytes extra;
  if (!HasUtcTime(entry.modified)) return extra;
  Put(extra, kExtendedTimestamp, 2);
  Put(extra, 5, 2);
  extra.push_back(1);  // the modification time only
  Put(extra, static_cast<std::uint32_t>(entry.modified), 4);
  return extra;
}

std::uint16_t NameFlags(const std::string& name) {
  // The cast matters where char is signed: a byte such as 0xC3 would otherwise be negative and
  // pass as plain.
  const bool plain =
      std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  return plain ? 0 : kUtf8Name;
}

std::uint16_t VersionNeeded(const NewEntry& entry, bool zip64) {
  // The format version times ten: 4.5 for Zip64, 2.0 for deflate, 1.0 for stored data.
  if (zip64) return 45;
  return entry.method == 8 ? 20 : 10;
}

// Writes the 26 bytes that both headers share, from the version needed to the extra field's
// length. The caller passes the sizes as they shall appear, since a Zip64 local header shows all
// ones even for small values.
void CommonFields(Bytes& b, const NewEntry& entry, std::uint32_t compressed, std::uint32_t size, bool zip64,
                  std::size_t extraLength) {
  const DosStamp stamp = DosStampOf(entry.modified);
  Put(b, VersionNeeded(entry, zip64), 2);
  Put(b, NameFlags(entry.name), 2);
  Put(b, entry.method, 2);
  Put(b, stamp.time, 2);
  Put(b, stamp.date, 2);
  Put(b, entry.crc, 4);
  Put(b, compressed, 4);
  Put(b, size, 4);
  Put(b, entry.name.size(), 2);
  Put(b, extraLength, 2);
}

}  // namespace

ArchiveIndex ReadIndex(const HostFile& archive) {
  ArchiveIndex index;
  index.length = archive.Status().size;
  // The largest tail is 22 + 65535 + 20 = 65577 bytes: an end record with the longest possible
  // comment, and the locator in front of it. A shorter file is read whole.
  const std::uint64_t tailLength =
      std::min<std::uint64_t>(index.length, kEndLength + 0xFFFF + kZip64LocatorLength);
  const std::uint64_t tailOffset = index.length - tailLength;
  const Bytes tail = archive.ReadRange(tailOffset, tailLength);
  // Starts one past the last place an end record fits, because the loop decrements before it
  // looks: a 22-byte tail starts at 1 and tests 0. SIZE_MAX marks a tail too short to search.
  std::size_t at = tail.size() < kEndLength ? SIZE_MAX : tail.size() - kEndLength + 1;
  bool found = false;
  while (at != SIZE_MAX && at-- > 0) {
    // The comment must reach exactly to the end of the file; a signature
    // inside a comment or in entry data does not.
    if (Get32(tail, at) == kEndSignature && at + kEndLength + Get16(tail, at + 20) == tail.size()) {
      found = true;
      break;
    }
  }
  if (!found) Refuse("cannot read the archive", archive.path(), "it is no zip archive (no end record)");
  const std::uint64_t endPosition = tailOffset + at;
  if (Get16(tail, at + 4) != 0 || Get16(tail, at + 6) != 0 || Get16(tail, at + 8) != Get16(tail, at + 10))
    Damaged(archive, "an archive of several disks");
  std::uint64_t entries = Get16(tail, at + 10);
  // These classic values are provisional; a Zip64 end record replaces them and the count below.
  index.directorySize = Get32(tail, at + 12);
  index.directoryOffset = Get32(tail, at + 16);
  index.comment.assign(tail.begin() + static_cast<std::ptrdiff_t>(at + kEndLength), tail.end());
  std::uint64_t directoryEnd = endPosition;
  // The locator is recognised by its signature directly before the end record, even when no
  // classic field is all ones, so an archive that carries Zip64 records without needing them is
  // read through them too.
  if (at >= kZip64LocatorLength && Get32(tail, at - kZip64LocatorLength) == kZip64LocatorSignature) {
    const std::uint64_t recordAt = Get64(tail, at - kZip64LocatorLength + 8);
    if (recordAt + kZip64EndLength > endPosition - kZip64LocatorLength) Damaged(archive, "a Zip64 end record out of place");
    const Bytes record = archive.ReadRange(recordAt, kZip64EndLength);
    if (Get32(record, 0) != kZip64EndSignature) Damaged(archive, "no Zip64 end record where its locator says");
    entries = Get64(record, 32);
    index.directorySize = Get64(record, 40);
    index.directoryOffset = Get64(record, 48);
    index.zip64End = true;
    // The Zip64 end record now stands between directory and end record, so the directory has to
    // stop where that record starts.
    directoryEnd = recordAt;
  } else if (entries == 0xFFFF || index.directorySize == kAllOnes32 || index.directoryOffset == kAllOnes32) {
    Damaged(archive, "Zip64 values without a Zip64 end record");
  }
  // This also refuses an archive with bytes put in front of it: 100 extra bytes move the end
  // record by 100, while the stored offset stays the same.
  if (index.directoryOffset + index.directorySize != directoryEnd)
    Damaged(archive, "the central directory does not end at its end record");

  const Bytes directory = archive.ReadRange(index.directoryOffset, index.directorySize);
  std::size_t pos = 0;
  for (std::uint64_t n = 0; n < entries; ++n) {
    // Each round consumes at least 46 bytes, so an inflated count ends here and not in a read past
    // the directory. `pos` never exceeds the size, which keeps the subtraction from wrapping.
    if (directory.size() - pos < kCentralLength || Get32(directory, pos) != kCentralSignature)
      Damaged(archive, "entry " + std::to_string(n + 1) + " of the central directory is not there");
    const std::size_t nameLength = Get16(directory, pos + 28), extraLength = Get16(directory, pos + 30);
    const std::size_t length = kCentralLength + nameLength + extraLength + Get16(directory, pos + 32);
    if (directory.size() - pos < length) Damaged(archive, "the central directory is cut short");
    CentralEntry entry;
    entry.flags = Get16(directory, pos + 8);
    entry.method = Get16(directory, pos + 10);
    entry.dosTime = Get16(directory, pos + 12);
    entry.dosDate = Get16(directory, pos + 14);
    entry.crc = Get32(directory, pos + 16);
    entry.compressedSize = Get32(directory, pos + 20);
    entry.size = Get32(directory, pos + 24);
    entry.localOffset = Get32(directory, pos + 42);
    // 0xFFFF is the Zip64 placeholder for the disk number and is let through; the number in the
    // block is not read.
    if (Get16(directory, pos + 34) != 0 && Get16(directory, pos + 34) != 0xFFFF) Damaged(archive, "an entry on another disk");
    const std::span<const std::uint8_t> extra(directory.data() + pos + kCentralLength + nameLength, extraLength);
    // The order must be that of the Zip64 block, since the values are taken by position and
    // written straight into the entry.
    std::uint64_t* fields[] = {&entry.size, &entry.compressedSize, &entry.localOffset};
    if (!ReadZip64Values(extra, fields, 3)) Damaged(archive, "an entry's Zip64 values are missing");
    ForEachExtra(extra, [&](std::uint16_t id, std::size_t from, std::uint16_t blockLength) {
      // Five bytes are the flags and one time; bit 0 says that the modification time is present,
      // and it comes first.
      if (id == kExtendedTimestamp && blockLength >= 5 && (extra[from] & 1) != 0) {
        entry.hasUnixTime = true;
        // The detour through a signed 32-bit value keeps times before 1970: 0xFFFFFFFF becomes -1.
        entry.unixTime = static_cast<std::int32_t>(Get32(extra, from + 1));
      }
    });
    entry.name.assign(directory.begin() + static_cast<std::ptrdiff_t>(pos + kCentralLength),
                      directory.begin() + static_cast<std::ptrdiff_t>(pos + kCentralLength + nameLength));
    // The whole record is kept, comment and unknown extra blocks included, so that MovedRecord can
    // copy it unchanged but for the offset.
    entry.record.assign(directory.begin() + static_cast<std::ptrdiff_t>(pos),
                        directory.begin() + static_cast<std::ptrdiff_t>(pos + length));
    pos += length;
    index.entries.push_back(std::move(entry));
  }
  // Catches a count that is too low, which would otherwise drop the remaining records unnoticed.
  if (pos != directory.size()) Damaged(archive, "the central directory holds more than its entries");

  for (CentralEntry& entry : index.entries) {
    if (entry.localOffset >= index.directoryOffset) Damaged(archive, entry.name + " starts after the directory");
    // Of the local header only name and length are used here; its crc and sizes are not compared,
    // as archives written as a stream may hold zeros there.
    const LocalHeader local = ReadLocalHeader(archive, entry.localOffset);
    if (local.name != entry.name) Damaged(archive, "the local header of " + entry.name + " names " + local.name);
    if (entry.localOffset + local.length + entry.compressedSize > index.directoryOffset)
      Damaged(archive, "the data of " + entry.name + " runs into the central directory");
    // Only the local header can tell this length, because its extra field may differ from the
    // central one.
    entry.localLength = local.length;
  }
  return index;
}

LocalHeader ReadLocalHeader(const HostFile& archive, std::uint64_t offset) {
  const Bytes fixed = archive.ReadRange(offset, kLocalLength);
  if (Get32(fixed, 0) != kLocalSignature) Damaged(archive, "no local header at " + std::to_string(offset));
  LocalHeader header;
  header.method = Get16(fixed, 8);
  header.crc = Get32(fixed, 14);
  header.compressedSize = Get32(fixed, 18);
  header.size = Get32(fixed, 22);
  const std::uint16_t nameLength = Get16(fixed, 26), extraLength = Get16(fixed, 28);
  header.length = kLocalLength + nameLength + extraLength;
  // The name and extra field need a second read, as their lengths are known only from the fixed
  // part.
  const Bytes rest = archive.ReadRange(offset + kLocalLength, nameLength + extraLength);
  header.name.assign(rest.begin(), rest.begin() + nameLength);
  if (header.size == kAllOnes32 || header.compressedSize == kAllOnes32) {
    // A local header has no offset field, so only the two sizes are looked up.
    std::uint64_t* fields[] = {&header.size, &header.compressedSize};
    if (!ReadZip64Values(std::span(rest).subspan(nameLength), fields, 2))
      Damaged(archive, "the local header of " + header.name + " lacks its Zip64 sizes");
  }
  return header;
}

DosStamp DosStampOf(std::int64_t modified) {
  // Adding one and clearing the lowest bit rounds up to an even second: 826970401 becomes
  // 826970402, and an even time stays. Rounding before the conversion lets the carry run on into
  // minutes, hours and days.
  platform::LocalTime t = platform::LocalTimeOf((modified + 1) & ~std::int64_t{1});
  if (t.year < 1980) t = {1980, 1, 1, 0, 0, 0};
  if (t.year > 2107) t = {2107, 12, 31, 23, 59, 58};
  DosStamp stamp;
  // Seconds are stored halved to fit five bits: 10:00:02 gives 10 << 11 | 0 << 5 | 1 = 20481.
  stamp.time = static_cast<std::uint16_t>(t.hour << 11 | t.minute << 5 | t.second / 2);
  stamp.date = static_cast<std::uint16_t>((t.year - 1980) << 9 | t.month << 5 | t.day);
  return stamp;
}

bool NeedsZip64Local(std::uint64_t size) { return size >= kZip64LocalFrom; }

// Must agree with what LocalHeaderOf builds. It depends on name, time and zip64Local but not on
// crc or sizes, so it can be asked before the data exists. A 9-byte name with timestamp and Zip64
// gives 30 + 9 + 9 + 20 = 68.
std::uint64_t LocalHeaderLength(const NewEntry& entry) {
  return kLocalLength + entry.name.size() + TimestampExtra(entry).size() + (entry.zip64Local ? 20 : 0);
}

Bytes LocalHeaderOf(const NewEntry& entry) {
  Bytes extra;
  // Both sizes go in, however small, because both fixed fields are then all ones; this keeps the
  // header's length independent of the values.
  if (entry.zip64Local) {
    Put(extra, kZip64Extra, 2);
    Put(extra, 16, 2);
    Put(extra, entry.size, 8);
    Put(extra, entry.compressedSize, 8);
  }
  const Bytes time = TimestampExtra(entry);
  extra.insert(extra.end(), time.begin(), time.end());
  Bytes b;
  Put(b, kLocalSignature, 4);
  CommonFields(b, entry, entry.zip64Local ? kAllOnes32 : Capped(entry.compressedSize),
               entry.zip64Local ? kAllOnes32 : Capped(entry.size), entry.zip64Local, extra.size());
  b.insert(b.end(), entry.name.begin(), entry.name.end());
  b.insert(b.end(), extra.begin(), extra.end());
  return b;
}

Bytes CentralRecordOf(const NewEntry& entry) {
  Bytes zip64;
  // Only values that do not fit are stored, in the order ReadZip64Values expects. This is decided
  // apart from zip64Local, so an entry of 0xF0000000 bytes has Zip64 sizes in its local header but
  // may need no block here.
  for (std::uint64_t value : {entry.size, entry.compressedSize, entry.localOffset}) {
    if (value >= kAllOnes32) Put(zip64, value, 8);
  }
  Bytes extra;
  if (!zip64.empty()) {
    Put(extra, kZip64Extra, 2);
    Put(extra, zip64.size(), 2);
    extra.insert(extra.end(), zip64.begin(), zip64.end());
  }
  const Bytes time = TimestampExtra(entry);
  extra.insert(extra.end(), time.begin(), time.end());
  Bytes b;
  Put(b, kCentralSignature, 4);
  Put(b, kUnixMadeBy, 2);
  CommonFields(b, entry, Capped(entry.compressedSize), Capped(entry.size), !zip64.empty(), extra.size());
  Put(b, 0, 2);  // no comment
  Put(b, 0, 2);  // disk 0
  Put(b, entry.text ? 1 : 0, 2);
  // The Unix mode in the high half, and the DOS read-only bit, as zip keeps them.
  Put(b, (0100000u | (entry.mode & 07777)) << 16 | ((entry.mode & 0200) ? 0 : 1), 4);
  Put(b, Capped(entry.localOffset), 4);
  b.insert(b.end(), entry.name.begin(), entry.name.end());
  b.insert(b.end(), extra.begin(), extra.end());
  return b;
}

Bytes EndRecords(std::uint64_t entries, std::uint64_t directorySize, std::uint64_t directoryOffset,
                 std::span<const std::uint8_t> comment, bool zip64) {
  // A caller's true is kept even when all values fit; a false gives way when one does not.
  zip64 = zip64 || entries >= 0xFFFF || directorySize >= kAllOnes32 || directoryOffset >= kAllOnes32;
  Bytes b;
  if (zip64) {
    // The returned bytes must directly follow the directory, or this offset, and the check in
    // ReadIndex, would not hold.
    const std::uint64_t recordAt = directoryOffset + directorySize;
    Put(b, kZip64EndSignature, 4);
    // The stored length leaves out the signature and this field itself: 56 - 12 = 44.
    Put(b, kZip64EndLength - 12, 8);
    Put(b, kUnixMadeBy, 2);
    Put(b, 45, 2);
    Put(b, 0, 4);
    Put(b, 0, 4);
    Put(b, entries, 8);
    Put(b, entries, 8);
    Put(b, directorySize, 8);
    Put(b, directoryOffset, 8);
    Put(b, kZip64LocatorSignature, 4);
    Put(b, 0, 4);
    Put(b, recordAt, 8);
    Put(b, 1, 4);
  }
  Put(b, kEndSignature, 4);
  Put(b, 0, 2);
  Put(b, 0, 2);
  Put(b, std::min<std::uint64_t>(entries, 0xFFFF), 2);
  Put(b, std::min<std::uint64_t>(entries, 0xFFFF), 2);
  Put(b, Capped(directorySize), 4);
  Put(b, Capped(directoryOffset), 4);
  // The length has two bytes, so the comment may hold at most 65535.
  Put(b, comment.size(), 2);
  b.insert(b.end(), comment.begin(), comment.end());
  return b;
}

Bytes MovedRecord(const CentralEntry& entry, std::uint64_t localOffset) {
  Bytes record = entry.record;
  const std::size_t nameLength = Get16(record, 28), extraLength = Get16(record, 30);
  // A classic offset field is patched in place. The record's length never changes, so the size of
  // the directory stays the same too.
  if (Get32(record, 42) != kAllOnes32) {
    if (localOffset >= kAllOnes32)
      Refuse("cannot move", entry.name, "its record has no room for an offset past 4 GiB");
    Set(record, 42, localOffset, 4);
    return record;
  }
  // The offset is the Zip64 block's, behind the sizes that block holds.
  const std::span<const std::uint8_t> extra(record.data() + kCentralLength + nameLength, extraLength);
  ForEachExtra(extra, [&](std::uint16_t id, std::size_t at, std::uint16_t) {
    if (id != kZip64Extra) return;
    // The offset follows whichever sizes the block holds, so it starts at byte 0, 8 or 16. With
    // only the size all ones, it is at byte 8.
    std::size_t skip = (Get32(record, 24) == kAllOnes32 ? 8 : 0) + (Get32(record, 20) == kAllOnes32 ? 8 : 0);
    Set(record, kCentralLength + nameLength + at + skip, localOffset, 8);
  });
  return record;
}

}  // namespace kormel::archive
