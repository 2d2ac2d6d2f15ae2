// Marking where one byte value occurs in a stretch of memory, with the CPU's
// vector instructions where it has them.
//
// The line reader marks the CRs of each block it reads at once, so that it
// finds a line's end without a call and a loop for every line, and learns in
// the same pass whether the block holds a NUL at all.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kormel::platform {

/// Sets bit (i % 64) of marks[i / 64] when bytes[i] is `wanted`, and clears
/// it otherwise, for i below `count`; the bits of the last word beyond
/// `count` are cleared too. Gives the offset of the first byte that is
/// `watched`, or `count` when there is none.
std::size_t MarkBytes(const char* bytes, std::size_t count, char wanted, char watched,
                      std::uint64_t* marks);

}  // namespace kormel::platform
