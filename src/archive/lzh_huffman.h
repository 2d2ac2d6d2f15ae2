// The static Huffman codes of an LZH block: code lengths from symbol counts,
// held to the 16 bits every LZH reader's tables take, and the canonical codes
// the lengths stand for (shorter codes first, then by symbol).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace kormel::archive {

/// The longest code an LZH block may hold.
inline constexpr int kLzhMaxCodeBits = 16;

/// Code lengths for the counts, none above max_bits; 0 for a symbol never
/// used. With a single symbol used, that symbol gets length 0 too: a block
/// names such a code by its symbol alone and spends no bits on it.
std::vector<std::uint8_t> HuffmanLengths(std::span<const std::uint32_t> counts, int max_bits);

/// The canonical code of each symbol for the lengths, to be written from its
/// highest bit.
std::vector<std::uint16_t> CanonicalCodes(std::span<const std::uint8_t> lengths);

}  // namespace kormel::archive
