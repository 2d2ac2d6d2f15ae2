// Reads member headers of levels 0, 1 and 2.
//
// Level 0 and 1 headers start with their base part's size and an 8-bit sum
// of it; level 1 adds extended headers after it, whose bytes count in the
// packed size. Level 2 gives the whole header's size first and keeps its
// extended headers inside it. Names may use '\' or 0xFF between directories.
#include <array>

#include "archive/lzh_crc16.h"
#include "archive/lzh_failure.h"
#include "archive/lzh_header.h"
#include "archive/lzh_header_bytes.h"

namespace kormel::archive {
namespace {

using namespace lzh_bytes;

// Bytes 2 to 20 hold the method, both sizes, the time stamp and the level at the same places in
// all three levels, so this much can be read before the level is known.
constexpr std::size_t kCommonBytes = 22;

std::vector<std::uint8_t> ReadExactly(LzhByteSource& archive, std::uint64_t offset, std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  if (archive.ReadAt(offset, bytes) != size) RaiseLzhFailure("a member's header is cut short");
  return bytes;
}

std::string PathOf(std::span<const std::uint8_t> bytes) {
  std::string path(bytes.begin(), bytes.end());
  for (char& c : path) {
    // Both sides are plain char, so the test for 0xFF holds whether char is signed or not.
    if (c == '\\' || c == '\xFF') c = '/';
  }
  return path;
}

// What the extended headers say, beside the base header.
struct Extensions {
  std::optional<std::string> name;
  // Either empty or ending in '/', so the name can be put straight after it.
  std::string directory;
  std::optional<std::int64_t> unix_time;
  std::optional<std::uint64_t> packed_size;
  std::optional<std::uint64_t> original_size;
  std::optional<std::size_t> header_crc_at;  // where in the header bytes its CRC-16 stands
};

// One extended header: its type, then `data` (its bytes after the type,
// before the next one's size field).
void TakeExtension(std::span<const std::uint8_t> data, std::size_t data_at, std::uint8_t type, Extensions& found) {
  switch (type) {
    case 0x00:
      // With two bytes present, the later reads and writes at header_crc_at and the byte after it
      // stay inside the header.
      if (data.size() >= 2) found.header_crc_at = data_at;
      break;
    case 0x01:
      found.name = PathOf(data);
      break;
    case 0x02: {
      found.directory = PathOf(data);
      if (!found.directory.empty() && found.directory.back() != '/') found.directory += '/';
      break;
    }
    case 0x42:
      // Two 64-bit sizes, packed then original, 8 bytes each; they replace the 32-bit fields of
      // the base header.
      if (data.size() >= 16) {
        found.packed_size = Get64(data.data());
        found.original_size = Get64(data.data() + 8);
      }
      break;
    case 0x54:
      if (data.size() >= 4) found.unix_time = Get32(data.data());
      break;
    default:
      break;  // attributes, owners, Windows times: nothing kormel keeps
  }
}

// Walks the extended headers in `header` from `at`, whose first size is
// `size`; for level 1 the headers are read from the archive as they come.
void WalkExtensions(std::vector<std::uint8_t>& header, std::size_t at, std::uint32_t size, bool inside,
                    LzhByteSource& archive, std::uint64_t offset, Extensions& found) {
  while (size != 0) {
    // A size counts the type byte, the data and the 2-byte size of the next header, so 3 is the
    // least. This also keeps size - 3 below from wrapping and makes each round move forward.
    if (size < 3) RaiseLzhFailure("a member's extended header is damaged");
    if (inside) {
      if (at + size > header.size()) RaiseLzhFailure("a member's extended header runs past its header");
    } else {
      // The chain itself says how long it goes on, so the header is held to 1 MiB in memory.
      if (header.size() + size > 0x100000) RaiseLzhFailure("a member's extended headers are too long");
      // `header` holds everything from `offset` on without a gap, so its length is also the
      // distance to the next unread byte; at level 1 `at` equals that length here.
      std::vector<std::uint8_t> more = ReadExactly(archive, offset + header.size(), size);
      header.insert(header.end(), more.begin(), more.end());
    }
    // The span is made after the insert, which may move the vector's storage. For a size of 12 the
    // type is at `at`, 9 data bytes follow, and the next size is at `at` + 10.
    std::span<const std::uint8_t> data(header.data() + at + 1, size - 3);
    TakeExtension(data, at + 1, header[at], found);
    std::uint32_t next = Get16(header.data() + at + size - 2);
    at += size;
    size = next;
  }
}

}  // namespace

// Reads the common bytes first, then the whole header again as its level demands. The header's
// CRC-16 is checked before what the extended headers say is merged into the member. Damage raises
// a failure; nullopt means there is no further member.
std::optional<LzhMemberHeader> ReadLzhHeader(LzhByteSource& archive, std::uint64_t offset,
                                             const LzhLocalTime& local_time) {
  std::array<std::uint8_t, kCommonBytes> common{};
  std::size_t got = archive.ReadAt(offset, common);
  // This comes before the length test because the end mark may be the last byte of the archive,
  // where the read gives 1 byte and not 22.
  if (got == 0 || common[0] == 0) return std::nullopt;
  if (got < kCommonBytes) RaiseLzhFailure("a member's header is cut short");

  LzhMemberHeader member;
  member.offset = offset;
  member.level = common[20];
  member.method_name.assign(common.begin() + 2, common.begin() + 7);
  // An unknown method gives no failure here, so such a member can still be listed; LzhMemberReader
  // refuses it and names it by method_name.
  member.method = LzhMethodNamed(member.method_name);
  if (common[2] != '-' || common[6] != '-') RaiseLzhFailure("a member's header is damaged (no method)");
  member.packed_size = Get32(&common[7]);
  member.original_size = Get32(&common[11]);
  // Kept raw, since it is Unix seconds at level 2 and a DOS date and time at levels 0 and 1.
  std::uint32_t stamp = Get32(&common[15]);

  std::vector<std::uint8_t> header;
  Extensions found;
  std::uint64_t extension_bytes = 0;
  switch (member.level) {
    case 0:
    case 1: {
      // The size byte leaves out itself and the sum: a level 0 header with a 9-byte name and
      // nothing after its CRC has 33 bytes and stores 31.
      std::size_t base = std::size_t{common[0]} + 2;
      // The common bytes, an empty name and the 2-byte data CRC make 24, the least a base header
      // can have.
      if (base < kCommonBytes + 2) RaiseLzhFailure("a member's header is damaged (too short)");
      header = ReadExactly(archive, offset, base);
      std::uint8_t sum = 0;
      // The sum wraps at 256 and starts at byte 2, past the size and the sum itself.
      for (std::size_t i = 2; i < base; ++i) sum = static_cast<std::uint8_t>(sum + header[i]);
      if (sum != header[1]) RaiseLzhFailure("a member's header fails its check sum");
      std::size_t name_size = header[21];
      std::size_t after_name = kCommonBytes + name_size;
      if (after_name + 2 > base) RaiseLzhFailure("a member's header is damaged (its name overruns it)");
      member.name = PathOf(std::span(header).subspan(kCommonBytes, name_size));
      member.crc = static_cast<std::uint16_t>(Get16(&header[after_name]));
      if (member.level == 0) {
        // Unix tools add their system, a version and a Unix time stamp.
        if (base >= after_name + 2 + 6 && header[after_name + 2] == 'U') {
          found.unix_time = Get32(&header[after_name + 4]);
        }
        if (base > after_name + 2) member.os_id = header[after_name + 2];
        break;
      }
      // After the name come the data CRC (2 bytes), the system (1) and the first extended header's
      // size (2).
      if (base < after_name + 5) RaiseLzhFailure("a member's header is damaged (too short for level 1)");
      member.os_id = header[after_name + 2];
      // That size is the base's last two bytes, and the walk appends to `header` from index `base`
      // on.
      WalkExtensions(header, base, Get16(&header[base - 2]), false, archive, offset, found);
      extension_bytes = header.size() - base;
      break;
    }
    case 2: {
      std::uint32_t size = Get16(&common[0]);
      // 24 fixed bytes and the first extended header's size make 26, so the fixed indexes below
      // are in range.
      if (size < 26) RaiseLzhFailure("a member's header is damaged (too short for level 2)");
      header = ReadExactly(archive, offset, size);
      member.crc = static_cast<std::uint16_t>(Get16(&header[21]));
      member.os_id = header[23];
      WalkExtensions(header, 26, Get16(&header[24]), true, archive, offset, found);
      break;
    }
    default:
      RaiseLzhFailure("a member's header has level " + std::to_string(member.level) + ", which kormel cannot read");
  }

  if (found.header_crc_at) {
    std::size_t at = *found.header_crc_at;
    std::uint32_t stored = Get16(&header[at]);
    // The CRC was taken with its own two bytes at zero, so they are cleared once the stored value
    // is out.
    header[at] = 0;
    header[at + 1] = 0;
    if (LzhCrc16Of(header) != stored) RaiseLzhFailure("a member's header fails its CRC-16");
  }
  member.header_size = header.size();
  if (member.level == 1) {
    // Checked first because the sizes are unsigned and the subtraction would wrap. With 32 bytes
    // of extended headers, a field of 44 leaves 12 bytes of data.
    if (extension_bytes > member.packed_size) RaiseLzhFailure("a member's header is damaged (its extended headers outgrow it)");
    member.packed_size -= extension_bytes;
  }
  if (found.packed_size) member.packed_size = *found.packed_size;
  if (found.original_size) member.original_size = *found.original_size;
  if (found.name) member.name = *found.name;
  member.name = found.directory + member.name;
  // Level 2 already holds Unix seconds, so neither the local zone nor a 0x54 header has a say.
  if (member.level == 2) {
    member.time = stamp;
  } else if (found.unix_time) {
    member.time = *found.unix_time;
  } else {
    // From the top: 7 bits of years since 1980, 4 of month, 5 of day, 5 of hour, 6 of minute and 5
    // of seconds halved. A year field of 46 is 2026, and a seconds field of 15 is 30.
    LzhCivilTime civil{static_cast<int>(1980 + (stamp >> 25)),
                       static_cast<int>((stamp >> 21) & 0x0F),
                       static_cast<int>((stamp >> 16) & 0x1F),
                       static_cast<int>((stamp >> 11) & 0x1F),
                       static_cast<int>((stamp >> 5) & 0x3F),
                       static_cast<int>((stamp & 0x1F) * 2)};
    member.time = local_time(civil);
  }
  if (member.is_directory() && member.name.empty()) RaiseLzhFailure("a directory entry has no name");
  return member;
}

}  // namespace kormel::archive
