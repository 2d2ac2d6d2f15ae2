// An LZH bit stream being written: bits go in from the highest down, and
// blocks follow one another without regard to byte boundaries.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace kormel::archive {

/// Bits as an LZH stream holds them; the last byte may be partly filled.
struct LzhBits {
  std::vector<std::uint8_t> bytes;  ///< the whole bytes, then the partial one, its bits from the top
  std::uint64_t bit_count = 0;      ///< how many bits of them belong to the stream
};

/// Collects bits into LzhBits.
class LzhBitWriter {
 public:
  /// Appends the low `count` bits of `value`, highest first; count is at most 32.
  void Put(int count, std::uint32_t value) {
    pending_ = (pending_ << count) | (value & ((std::uint64_t{1} << count) - 1));
    pending_bits_ += count;
    bits_.bit_count += static_cast<unsigned>(count);
    if (pending_bits_ >= 32) Flush32();
  }

  /// The bits written, the last byte padded with zeros; the writer is empty after.
  LzhBits Take();

 private:
  // Moves the oldest 32 pending bits into the bytes.
  void Flush32();

  LzhBits bits_;
  std::size_t used_ = 0;  // bytes of bits_.bytes written; the rest is room
  std::uint64_t pending_ = 0;
  int pending_bits_ = 0;  // below 32 between calls
};

/// Joins LZH bit streams end to end at bit level, handing out whole bytes.
class LzhBitJoiner {
 public:
  /// Appends the bits; whole bytes they complete go to `out`.
  void Append(const LzhBits& bits, std::vector<std::uint8_t>& out);
  /// The last partial byte, padded with zeros, if any bits wait.
  void Finish(std::vector<std::uint8_t>& out);

 private:
  std::uint8_t partial_ = 0;  // its top partial_bits_ bits are the stream's
  int partial_bits_ = 0;
};

}  // namespace kormel::archive
