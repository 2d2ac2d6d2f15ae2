// The members of an LZH archive, header by header, up to its end mark.
#pragma once

#include <cstdint>
#include <vector>

#include "archive/lzh_header.h"

namespace kormel::archive {

/// An archive's members and where its end lies.
struct LzhListing {
  std::vector<LzhMemberHeader> members;  ///< in the archive's order, directory entries too
  std::uint64_t end_offset = 0;          ///< where the end mark is, or where the archive ends without one
  bool has_end_mark = false;             ///< whether a 0 byte ends the members
};

/// Lists the archive's members from its start. A new member is written at
/// end_offset, over the end mark; the last member is members.back(). Fails
/// for a damaged header or a member whose data runs past the archive's end.
LzhListing ListLzhMembers(LzhByteSource& archive, const LzhLocalTime& local_time);

}  // namespace kormel::archive
