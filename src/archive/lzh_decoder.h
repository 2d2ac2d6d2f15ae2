// Unpacks -lh5-, -lh6- and -lh7- data as a stream: packed bytes are pulled
// from a source as needed and unpacked bytes handed out piece by piece, in
// the window's memory and one input buffer. A fault in the data stops it
// with a reason rather than an exception, so that a worker thread may run
// it and hand the reason to the thread that reports it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace kormel::archive {

/// Hands out the next packed bytes into the span, returning how many; 0 once
/// there are no more.
using LzhPackedSource = std::function<std::size_t(std::span<std::uint8_t>)>;

/// One Huffman tree of a block, as a table of its short codes and the
/// canonical order of its long ones.
class LzhDecodeTree {
 public:
  /// Sets the tree from code lengths; false when they overfill a code.
  bool Set(std::span<const std::uint8_t> lengths, int table_bits);
  /// Sets a tree of one symbol, which takes no bits.
  void SetSingle(int symbol);
  /// The symbol the next bits (16 of them, from the highest) begin with and
  /// its length; a length of -1 for bits no code begins with.
  std::pair<int, int> Decode(std::uint32_t next16) const;

 private:
  int table_bits_ = 0;
  std::vector<std::uint32_t> table_;  // symbol << 8 | length; 0 for longer or none
  std::array<std::uint32_t, 18> first_code_{};
  std::array<std::uint32_t, 18> first_index_{};
  std::array<std::uint32_t, 18> count_{};
  std::vector<std::uint16_t> sorted_;
  int single_ = -1;
};

/// Unpacks one member's -lh5- family data.
class LzhDecoder {
 public:
  /// window_bits: 13, 15 or 16. original_size: the bytes the data unpacks to.
  LzhDecoder(int window_bits, std::uint64_t original_size, LzhPackedSource source);

  /// Fills `out` with the next unpacked bytes as far as there are any;
  /// returns how many. Fewer than asked only at the end or on a fault.
  std::size_t Read(std::span<std::uint8_t> out);
  /// Why the data cannot be unpacked; null while it is sound.
  const char* fault() const { return fault_; }
  /// Whether every byte has been handed out, the data sound.
  bool finished() const { return left_ == 0 && copy_left_ == 0 && fault_ == nullptr; }

 private:
  void Refill();
  std::uint32_t Peek16() {
    if (bit_count_ < 16) Refill();
    return static_cast<std::uint32_t>(bits_ >> 48);
  }
  void Skip(int count) {
    bits_ <<= count;
    bit_count_ -= count;
    consumed_ += static_cast<std::uint64_t>(count);
  }
  std::uint32_t Get(int count);
  int DecodeWith(const LzhDecodeTree& tree);
  bool ReadBlockStart();
  bool ReadSmallTree(LzhDecodeTree& tree, int symbols, int count_bits, int zeros_after);
  bool ReadLiteralTree();
  void Fail(const char* why) {
    if (fault_ == nullptr) fault_ = why;
  }

  int window_bits_;
  std::uint64_t left_;
  LzhPackedSource source_;
  std::vector<std::uint8_t> input_;
  std::size_t input_at_ = 0;
  std::size_t input_end_ = 0;
  bool source_done_ = false;
  std::uint64_t bits_ = 0;  // the next bits, from the highest
  int bit_count_ = 0;
  std::uint64_t real_bits_ = 0;  // bits the source gave, not the zeros past its end
  std::uint64_t consumed_ = 0;
  std::vector<std::uint8_t> window_;
  std::uint64_t written_ = 0;
  std::uint32_t copy_left_ = 0;
  std::uint32_t copy_distance_ = 0;
  std::uint32_t block_left_ = 0;
  LzhDecodeTree literal_tree_;
  LzhDecodeTree position_tree_;
  LzhDecodeTree length_tree_;
  const char* fault_ = nullptr;
};

}  // namespace kormel::archive
