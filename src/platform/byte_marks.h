// Marking where one byte value occurs in a stretch of memory, with the CPU's
// vector instructions where it has them.
//
// The line reader marks the CRs of each block it reads at once, so that it
// finds a line's end without a call and a loop for every line.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kormel::platform {

/// Sets bit (i % 64) of marks[i / 64] when bytes[i] is `wanted`, and clears
/// it otherwise, for i below `count`; the bits of the last word beyond
/// `count` are cleared too.
void MarkBytes(const char* bytes, std::size_t count, char wanted, std::uint64_t* marks);

}  // namespace kormel::platform
