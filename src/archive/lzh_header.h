// An LZH member's header: what a member records, the level-2 header kormel
// writes for a new member, and the reading of the headers of levels 0, 1 and
// 2 that LZH tools write, with their extended headers.
//
// A level-2 header's sizes are 32 bits: a member of 4 GiB or more needs the
// 64-bit size extension, which not every reader knows, so kormel refuses to
// write one and reads one where it finds it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "archive/lzh_method.h"

namespace kormel::archive {

/// Reads archive bytes at an offset: fills as much of `into` as the archive
/// holds there and returns how many (fewer only at the archive's end).
class LzhByteSource {
 public:
  virtual ~LzhByteSource() = default;
  virtual std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) = 0;
};

/// A date and time of day as an MS-DOS time stamp holds it, in local time.
struct LzhCivilTime {
  int year;    ///< 1980 to 2107
  int month;   ///< 1 to 12
  int day;     ///< 1 to 31
  int hour;    ///< 0 to 23
  int minute;  ///< 0 to 59
  int second;  ///< 0 to 58, even
};

/// Turns a local time into seconds since the epoch (the caller's host knows
/// the local zone); headers of levels 0 and 1 stamp members so.
using LzhLocalTime = std::function<std::int64_t(const LzhCivilTime&)>;

/// What a member's header records.
struct LzhMemberHeader {
  std::uint64_t offset = 0;         ///< where the header starts in the archive
  std::uint64_t header_size = 0;    ///< its bytes, extended headers included
  std::string method_name;          ///< as the header gives it, "-lh5-"
  std::optional<LzhMethod> method;  ///< none for a method kormel cannot read
  int level = 0;                    ///< header level, 0 to 2
  std::uint64_t packed_size = 0;    ///< bytes of packed data after the header
  std::uint64_t original_size = 0;  ///< bytes the data unpacks to
  std::int64_t time = 0;            ///< modification time, seconds since the epoch
  std::uint16_t crc = 0;            ///< CRC-16 of the unpacked data
  std::uint8_t os_id = 0;           ///< the writing system, 'U' for Unix, 'M' for MS-DOS; 0 when unsaid
  std::string name;                 ///< the path stored, its directories joined by '/'

  /// Where the member's packed data starts.
  std::uint64_t data_offset() const { return offset + header_size; }
  /// Where the next member's header (or the end mark) starts.
  std::uint64_t end_offset() const { return data_offset() + packed_size; }
  /// Whether the member is a directory entry (-lhd-), which holds no data.
  bool is_directory() const { return method == LzhMethod::lhd; }
};

/// A new member's header as kormel writes it.
struct LzhNewMember {
  std::string name;                 ///< the entry's name; '/' separates directories
  std::int64_t time = 0;            ///< modification time, seconds since the epoch
  LzhMethod method = LzhMethod::lh5;
  std::uint64_t packed_size = 0;
  std::uint64_t original_size = 0;
  std::uint16_t crc = 0;
  std::uint16_t unix_mode = 0100644;  ///< the mode a Unix reader gives the extracted file
};

/// The largest size a member's header can hold.
inline constexpr std::uint64_t kLzhMaxMemberSize = 0xFFFFFFFFu;

/// A level-2 header for the member: the MS-DOS archive attribute, Unix as the
/// system, its time stamp, and the extended headers of its CRC-16, its name
/// (and directory) and its Unix mode. Fails for sizes, a time or a name the
/// header cannot hold.
std::vector<std::uint8_t> WriteLzhLevel2Header(const LzhNewMember& member);

/// The header at the offset; none where the archive's end mark (a 0 byte)
/// is, or where the archive ends. Fails for a header that is damaged, cut
/// short, or of a level other than 0, 1 and 2.
std::optional<LzhMemberHeader> ReadLzhHeader(LzhByteSource& archive, std::uint64_t offset,
                                             const LzhLocalTime& local_time);

}  // namespace kormel::archive
