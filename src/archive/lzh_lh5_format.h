// The shape of the -lh5- family's packed data (lh5, lh6 and lh7 differ only
// in the window): blocks of static Huffman codes, each opening with its code
// count and the code lengths of its three trees.
#pragma once

#include <bit>
#include <cstdint>

namespace kormel::archive::lh5 {

/// Shortest and longest match.
inline constexpr int kMinMatch = 3;
inline constexpr int kMaxMatch = 256;
/// Literal/length symbols: the 256 bytes, then a match of 3 to 256 bytes.
inline constexpr int kLiteralSymbols = 256 + kMaxMatch - kMinMatch + 1;
/// Bits of the literal/length tree's symbol count.
inline constexpr int kLiteralCountBits = 9;
/// The tree that codes the literal/length tree's lengths: lengths 0 to 16
/// as symbols 2 to 18, and runs of zero lengths as symbols 0 to 2.
inline constexpr int kLengthSymbols = 19;
inline constexpr int kLengthCountBits = 5;
/// In the length tree's own lengths, a 2-bit count of zeros follows the third.
inline constexpr int kLengthTreeZerosAfter = 3;
/// Codes in one block at most: its count is 16 bits.
inline constexpr int kMaxBlockCodes = 65535;

/// Position symbols for a window of 2^window_bits: symbol j stands for a
/// distance less one of j bits (0 for symbol 0).
constexpr int PositionSymbols(int window_bits) { return window_bits + 1; }
/// Bits of the position tree's symbol count.
constexpr int PositionCountBits(int window_bits) { return window_bits <= 13 ? 4 : 5; }

/// The position symbol of a distance less one.
inline int PositionSymbolOf(std::uint32_t distance_less_one) {
  return distance_less_one == 0 ? 0 : 32 - std::countl_zero(distance_less_one);
}

}  // namespace kormel::archive::lh5
