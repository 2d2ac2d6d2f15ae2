/*
 * Walks the archive by offsets, reading each header and jumping to its member's end, where the
 * next header must begin; of the packed data it reads only the last byte.
 */
#include "archive/lzh_walker.h"

#include <array>

#include "archive/lzh_failure.h"

namespace kormel::archive {

LzhListing ListLzhMembers(LzhByteSource& archive, const LzhLocalTime& local_time) {
  LzhListing listing;
  std::uint64_t offset = 0;
  for (;;) {
    std::array<std::uint8_t, 1> first{};
    if (archive.ReadAt(offset, first) == 0) break;
    if (first[0] == 0) {
      listing.has_end_mark = true;
      break;
    }
    std::optional<LzhMemberHeader> member = ReadLzhHeader(archive, offset, local_time);
    if (!member) break;
    std::uint64_t end = member->end_offset();
    // The first test catches an end that wrapped past 64 bits. The second leaves end at least 1
    // when there is data, so end - 1 below cannot wrap.
    if (end < offset || member->packed_size > end) RaiseLzhFailure("a member's sizes are damaged");
    // The data must be there: its last byte, at least.
    if (member->packed_size > 0) {
      std::array<std::uint8_t, 1> last{};
      if (archive.ReadAt(end - 1, last) != 1) RaiseLzhFailure("a member's data runs past the archive's end");
    }
    offset = end;
    listing.members.push_back(std::move(*member));
  }
  listing.end_offset = offset;
  return listing;
}

}  // namespace kormel::archive
