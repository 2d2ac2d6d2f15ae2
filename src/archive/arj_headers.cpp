/*
 * Walks an ARJ archive from its first byte and turns its local headers into a list of entries.
 * ReadArjEntries holds one offset: ReadHeader moves it past a whole header, and the entry loop
 * then moves it past that entry's data, so the next header is looked for right behind them.
 * Offsets are checked against the archive's size before bytes are asked of the caller's read
 * function. A refusal is raised as a failure, so the caller gets the full list or none.
 */
#include "archive/arj_headers.h"

#include <zlib.h>

#include "archive/host_file.h"

namespace kormel::archive {
namespace {

constexpr std::uint8_t kIdFirst = 0x60;
constexpr std::uint8_t kIdSecond = 0xEA;
constexpr std::size_t kLongestBasicHeader = 2600;
constexpr std::size_t kFixedPart = 30;
constexpr std::uint8_t kGarbled = 0x01;
constexpr std::uint8_t kVolume = 0x04;
constexpr std::uint8_t kExtFile = 0x08;
constexpr std::uint8_t kOsUnix = 2;
constexpr std::uint8_t kOsNext = 8;

std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t Le32(const std::uint8_t* p) {
  // Widened before the shift, since p[3] << 24 in plain int could reach the sign bit. The bytes 54
  // 06 2F 6B give 0x6B2F0654.
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

[[noreturn]] void Damaged(const std::string& path, const std::string& why) {
  Refuse("cannot read the archive", path, "it is no whole ARJ archive: " + why);
}

// One header at `at`: its basic part (empty at the end mark), CRC-checked,
// with the extended headers after it passed over. `at` moves past it all.
Bytes ReadHeader(const ReadExactly& read, std::uint64_t size, std::uint64_t& at, const std::string& path) {
  std::uint8_t lead[4];
  // The size is tested first because size - 4 is unsigned and would wrap for an archive of fewer
  // than four bytes.
  if (size < 4 || at > size - 4) Damaged(path, "it ends inside a header");
  read(at, lead);
  if (lead[0] != kIdFirst || lead[1] != kIdSecond) Damaged(path, "a header is missing where one must be");
  const std::size_t length = Le16(lead + 2);
  at += 4;
  // A zero length is the end mark. No CRC and no extended headers follow it, so `at` stops right
  // behind its four bytes.
  if (length == 0) return {};
  if (length > kLongestBasicHeader) Damaged(path, "a header is too long");
  if (at + length + 4 > size) Damaged(path, "it ends inside a header");
  Bytes basic(length + 4);
  read(at, basic);
  const std::uint32_t crc = static_cast<std::uint32_t>(crc32_z(0, basic.data(), length));
  if (crc != Le32(basic.data() + length)) Damaged(path, "a header's CRC does not match");
  // The CRC was read along with the basic part; it is cut off so that the callers' checks against
  // the size count header bytes alone.
  basic.resize(length);
  at += length + 4;
  // An extended header of 10 bytes moves `at` by 2 + 10 + 4 = 16. Even with none, the two zero
  // bytes that close the list are consumed.
  for (;;) {
    std::uint8_t extended[2];
    if (at + 2 > size) Damaged(path, "it ends inside a header");
    read(at, extended);
    at += 2;
    const std::uint16_t extra = Le16(extended);
    if (extra == 0) break;
    if (at + extra + 4 > size) Damaged(path, "it ends inside an extended header");
    Bytes bytes(extra + 4u);
    read(at, bytes);
    if (static_cast<std::uint32_t>(crc32_z(0, bytes.data(), extra)) != Le32(bytes.data() + extra))
      Damaged(path, "an extended header's CRC does not match");
    at += extra + 4u;
  }
  return basic;
}

}  // namespace

std::vector<ArjEntry> ReadArjEntries(const ReadExactly& read, std::uint64_t size, const std::string& path) {
  std::uint64_t at = 0;
  const Bytes main = ReadHeader(read, size, at, path);
  if (main.empty()) Damaged(path, "it has no main header");
  if (main.size() < kFixedPart || main[0] < kFixedPart || main[0] > main.size())
    Damaged(path, "its main header is too short");
  if (main[4] & kVolume) Refuse("cannot change", path, "it is one volume of several");
  std::vector<ArjEntry> entries;
  for (;;) {
    // Kept before ReadHeader moves `at`, which afterwards is where the data starts.
    const std::uint64_t headerOffset = at;
    const Bytes basic = ReadHeader(read, size, at, path);
    if (basic.empty()) break;
    const std::size_t first = basic[0];
    // The name starts at `first`. The lower bound keeps the fixed fields read below, up to
    // basic[23], inside the header; a `first` equal to the size gets through here and is refused
    // below, as no closing zero is found.
    if (first < kFixedPart || first > basic.size()) Damaged(path, "a local header is too short");
    ArjEntry entry;
    entry.hostOs = basic[3];
    entry.flags = basic[4];
    entry.method = basic[5];
    entry.fileType = basic[6];
    entry.stamp = Le32(&basic[8]);
    entry.compressedSize = Le32(&basic[12]);
    entry.size = Le32(&basic[16]);
    entry.crc = Le32(&basic[20]);
    std::size_t nameEnd = first;
    while (nameEnd < basic.size() && basic[nameEnd] != 0) ++nameEnd;
    if (nameEnd == basic.size()) Damaged(path, "a name runs past its header");
    entry.name.assign(basic.begin() + static_cast<std::ptrdiff_t>(first),
                      basic.begin() + static_cast<std::ptrdiff_t>(nameEnd));
    if (entry.flags & (kVolume | kExtFile)) Refuse("cannot change", path, "an entry goes on in another volume");
    if (entry.flags & kGarbled) Refuse("cannot change", path, "an entry is kept under a password");
    entry.headerOffset = headerOffset;
    entry.dataOffset = at;
    // ReadHeader leaves `at` no greater than `size`, so the subtraction cannot wrap.
    if (entry.compressedSize > size - at) Damaged(path, "an entry's data runs past its end");
    at += entry.compressedSize;
    entries.push_back(entry);
  }
  return entries;
}

bool StampIsUnixTime(const ArjEntry& entry) { return entry.hostOs == kOsUnix || entry.hostOs == kOsNext; }

}  // namespace kormel::archive
