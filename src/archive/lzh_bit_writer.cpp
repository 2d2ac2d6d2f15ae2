/*
 * Packs bits through a 64-bit accumulator into big-endian words, and joins finished streams by
 * shifting each behind the bits left from the one before. A writer's Take yields what a joiner's
 * Append accepts; Finish comes after the last stream.
 */
#include "archive/lzh_bit_writer.h"

#include <algorithm>
#include <utility>

namespace kormel::archive {

void LzhBitWriter::Flush32() {
  if (used_ + 4 > bits_.bytes.size()) bits_.bytes.resize(std::max<std::size_t>(4096, bits_.bytes.size() * 2));
  // At most 31 bits wait before a Put of up to 32, so 63 fit the accumulator; bits already moved
  // out stay above the count and the casts drop them.
  pending_bits_ -= 32;
  auto word = static_cast<std::uint32_t>(pending_ >> pending_bits_);
  std::uint8_t* at = bits_.bytes.data() + used_;
  at[0] = static_cast<std::uint8_t>(word >> 24);
  at[1] = static_cast<std::uint8_t>(word >> 16);
  at[2] = static_cast<std::uint8_t>(word >> 8);
  at[3] = static_cast<std::uint8_t>(word);
  used_ += 4;
}

LzhBits LzhBitWriter::Take() {
  // Spare room goes first, or the last bytes would be pushed behind it.
  bits_.bytes.resize(used_);
  while (pending_bits_ >= 8) {
    pending_bits_ -= 8;
    bits_.bytes.push_back(static_cast<std::uint8_t>(pending_ >> pending_bits_));
  }
  if (pending_bits_ > 0) {
    bits_.bytes.push_back(static_cast<std::uint8_t>(pending_ << (8 - pending_bits_)));
  }
  // The room grown for writing goes: the bits wait a while for their turn.
  bits_.bytes.shrink_to_fit();
  LzhBits taken = std::move(bits_);
  bits_ = {};
  used_ = 0;
  pending_ = 0;
  pending_bits_ = 0;
  return taken;
}

void LzhBitJoiner::Append(const LzhBits& bits, std::vector<std::uint8_t>& out) {
  std::uint64_t whole = bits.bit_count / 8;
  int tail = static_cast<int>(bits.bit_count % 8);
  const std::uint8_t* p = bits.bytes.data();
  if (partial_bits_ == 0) {
    out.insert(out.end(), p, p + whole);
  } else {
    int shift = partial_bits_;
    unsigned carry = partial_;
    for (std::uint64_t i = 0; i < whole; ++i) {
      // With 3 bits waiting, the byte's top 5 complete this one and its low 3 carry over.
      out.push_back(static_cast<std::uint8_t>(carry | (p[i] >> shift)));
      carry = (p[i] << (8 - shift)) & 0xFF;
    }
    partial_ = static_cast<std::uint8_t>(carry);
  }
  if (tail == 0) return;
  // The stream's last partial byte, its bits from the top.
  unsigned last = p[whole] & (0xFF00u >> tail);
  // With 5 waiting and a tail of 6, 3 bits complete a byte and 3 stay; a sum of exactly 8 leaves
  // none.
  if (partial_bits_ + tail >= 8) {
    out.push_back(static_cast<std::uint8_t>(partial_ | (last >> partial_bits_)));
    partial_ = static_cast<std::uint8_t>((last << (8 - partial_bits_)) & 0xFF);
    partial_bits_ = partial_bits_ + tail - 8;
  } else {
    partial_ = static_cast<std::uint8_t>(partial_ | (last >> partial_bits_));
    partial_bits_ += tail;
  }
}

void LzhBitJoiner::Finish(std::vector<std::uint8_t>& out) {
  if (partial_bits_ > 0) out.push_back(partial_);
  partial_ = 0;
  partial_bits_ = 0;
}

}  // namespace kormel::archive
