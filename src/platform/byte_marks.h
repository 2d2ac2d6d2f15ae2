// Marking where given byte values occur in a stretch of memory, with the
// CPU's vector instructions where it has them.
//
// The line reader marks the CRs, LFs and NULs of each block it reads at
// once, so that it finds a line's end, and learns whether the line needs any
// of the reading rules, without a call and a loop for every line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace kormel::platform {

/// One byte value to mark, and the words its marks go to.
struct ByteMarks {
  char value;
  std::uint64_t* marks;
};

/// Up to this many values are marked in one pass over the bytes.
inline constexpr std::size_t kMaxMarkedValues = 4;

/// For each entry of `wanted`, sets bit (i % 64) of marks[i / 64] when
/// bytes[i] is its value, and clears it otherwise, for i below `count`; the
/// bits of the last word beyond `count` are cleared too.
void MarkBytes(const char* bytes, std::size_t count, std::span<const ByteMarks> wanted);

}  // namespace kormel::platform
