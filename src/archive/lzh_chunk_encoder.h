// Packs one stretch of bytes as -lh5- blocks on its own: no match reaches
// before its start, and its bits end with a whole block, so that stretches
// packed apart join, end to end at bit level, into one stream an LZH
// reader takes as a whole.
#pragma once

#include <cstdint>
#include <span>

#include "archive/lzh_bit_writer.h"

namespace kormel::archive {

/// The -lh5- bits of the bytes (none for no bytes).
LzhBits EncodeLh5Chunk(std::span<const std::uint8_t> bytes);

}  // namespace kormel::archive
