// Writes the codes of one -lh5- block: counts the symbols, builds the three
// trees, and writes the block's count, the trees and the codes.
#pragma once

#include <cstdint>
#include <vector>

#include "archive/lzh_bit_writer.h"

namespace kormel::archive {

/// One literal or match of a block.
struct Lh5Code {
  std::uint16_t symbol;    ///< a byte (below 256), or 256 + match length - 3
  std::uint16_t distance;  ///< a match's distance less one; 0 for a literal
};

/// Writes the codes (1 to 65535 of them) as one block for a window of
/// 2^window_bits.
void WriteLh5Block(const std::vector<Lh5Code>& codes, int window_bits, LzhBitWriter& out);

}  // namespace kormel::archive
