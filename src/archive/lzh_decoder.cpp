/*
 * Unpacks LZH data block by block, on demand. Read is the driver: it starts a block by reading its
 * three trees, decodes literals and matches with them, and keeps the output in a ring buffer that
 * later matches copy from. Bits come through Refill, which pulls packed bytes from the caller's
 * source. A match may outlast the output span, so its rest is kept for the next Read. The first
 * sign of bad data sets fault_, which ends the decoding.
 */
#include "archive/lzh_decoder.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "archive/lzh_huffman.h"
#include "archive/lzh_lh5_format.h"

namespace kormel::archive {
namespace {

using namespace lh5;

constexpr std::size_t kInputBuffer = 16384;
// Codes up to this many bits decode with one table lookup, longer ones by a search in Decode. A
// wider table costs more to fill for each block.
constexpr int kLiteralTableBits = 12;
constexpr int kSmallTableBits = 8;

}  // namespace

// Builds the canonical code from the lengths alone: shorter codes come first, and equal lengths go
// in symbol order. An overfull set is refused, but an incomplete one passes, and Decode reports
// its unused codes.
bool LzhDecodeTree::Set(std::span<const std::uint8_t> lengths, int table_bits) {
  single_ = -1;
  table_bits_ = table_bits;
  count_.fill(0);
  for (std::uint8_t len : lengths) ++count_[len];
  // Length 0 means no code; counted, those symbols would shift the first code of length 1.
  count_[0] = 0;
  std::uint64_t space = 0;
  for (int len = 1; len <= 16; ++len) space += std::uint64_t{count_[len]} << (16 - len);
  // Lengths 1, 2, 2 take 32768 + 16384 + 16384, just the whole space; one more code would not fit.
  if (space > (1u << 16)) return false;

  std::array<std::uint32_t, 18> next{};
  std::uint32_t code = 0;
  std::uint32_t index = 0;
  for (int len = 1; len <= 16; ++len) {
    // For lengths 1, 2, 2 the first codes are 0 and (0 + 1) << 1 = 2, giving 0, 10 and 11.
    code = (code + count_[len - 1]) << 1;
    first_code_[len] = code;
    next[len] = code;
    first_index_[len] = index;
    index += count_[len];
  }
  sorted_.assign(index, 0);
  std::array<std::uint32_t, 18> placed{};
  table_.assign(std::size_t{1} << table_bits, 0);
  for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol) {
    int len = lengths[symbol];
    if (len == 0) continue;
    sorted_[first_index_[len] + placed[len]++] = static_cast<std::uint16_t>(symbol);
    std::uint32_t mine = next[len]++;
    if (len > table_bits) continue;
    std::size_t start = std::size_t{mine} << (table_bits - len);
    std::size_t span = std::size_t{1} << (table_bits - len);
    // A code fills every slot that begins with it: 3 bits in an 8-bit table take 32 slots. The
    // length in the low byte is at least 1, so an entry of 0 means no short code.
    std::fill_n(table_.begin() + static_cast<std::ptrdiff_t>(start), span,
                (static_cast<std::uint32_t>(symbol) << 8) | static_cast<std::uint32_t>(len));
  }
  return true;
}

void LzhDecodeTree::SetSingle(int symbol) { single_ = symbol; }

std::pair<int, int> LzhDecodeTree::Decode(std::uint32_t next16) const {
  if (single_ >= 0) return {single_, 0};
  std::uint32_t entry = table_[next16 >> (16 - table_bits_)];
  if (entry != 0) return {static_cast<int>(entry >> 8), static_cast<int>(entry & 0xFF)};
  for (int len = table_bits_ + 1; len <= 16; ++len) {
    // A prefix below the first code wraps round to a huge offset, so the one comparison checks
    // both ends of the range.
    std::uint32_t offset = (next16 >> (16 - len)) - first_code_[len];
    if (offset < count_[len]) return {sorted_[first_index_[len] + offset], len};
  }
  return {0, -1};
}

LzhDecoder::LzhDecoder(int window_bits, std::uint64_t original_size, LzhPackedSource source)
    : window_bits_(window_bits),
      left_(original_size),
      source_(std::move(source)),
      input_(kInputBuffer),
      window_(std::size_t{1} << window_bits) {}

// Tops the buffer up to at least 57 bits, with the next bit at the top and each new byte placed
// just below those held.
void LzhDecoder::Refill() {
  while (bit_count_ <= 56) {
    if (input_at_ == input_end_ && !source_done_) {
      input_end_ = source_(input_);
      input_at_ = 0;
      if (input_end_ == 0) source_done_ = true;
      continue;
    }
    if (input_at_ < input_end_) {
      bits_ |= std::uint64_t{input_[input_at_++]} << (56 - bit_count_);
      real_bits_ += 8;
    }
    // Past the source's end come zeros, so that a stream cut short still
    // decodes to its end; taking any of them is the fault.
    bit_count_ += 8;
  }
  if (consumed_ > real_bits_) Fail("the packed data ends early");
}

// Takes at most 16 bits, the width of the peek.
std::uint32_t LzhDecoder::Get(int count) {
  if (count == 0) return 0;
  std::uint32_t value = Peek16() >> (16 - count);
  Skip(count);
  return value;
}

int LzhDecoder::DecodeWith(const LzhDecodeTree& tree) {
  auto [symbol, length] = tree.Decode(Peek16());
  if (length < 0) {
    Fail("the packed data holds a code its tree lacks");
    return -1;
  }
  Skip(length);
  return symbol;
}

bool LzhDecoder::ReadSmallTree(LzhDecodeTree& tree, int symbols, int count_bits, int zeros_after) {
  int count = static_cast<int>(Get(count_bits));
  if (count == 0) {
    int only = static_cast<int>(Get(count_bits));
    if (only >= symbols) {
      Fail("a block's tree names a symbol it cannot hold");
      return false;
    }
    tree.SetSingle(only);
    return true;
  }
  if (count > symbols) {
    Fail("a block's tree has more symbols than it can hold");
    return false;
  }
  std::array<std::uint8_t, kLengthSymbols + 1> lengths{};
  for (int i = 0; i < count;) {
    int len = static_cast<int>(Get(3));
    // Lengths from 7 up add one for each further 1 bit until a 0: 9 is 111, 11, 0.
    if (len == 7) {
      while (Peek16() & 0x8000u) {
        Skip(1);
        if (++len > kLzhMaxCodeBits || fault_) {
          Fail("a block's tree has a code longer than 16 bits");
          return false;
        }
      }
      Skip(1);
    }
    lengths[i++] = static_cast<std::uint8_t>(len);
    if (i == zeros_after) {
      // The skipped zeros may run past count, so the bound here is the number of symbols.
      for (int zeros = static_cast<int>(Get(2)); zeros > 0 && i < symbols; --zeros) lengths[i++] = 0;
    }
  }
  if (!tree.Set(std::span(lengths).first(static_cast<std::size_t>(symbols)), kSmallTableBits)) {
    Fail("a block's tree is overfull");
    return false;
  }
  // The data may have run out while the lengths were read, which Set cannot notice.
  return fault_ == nullptr;
}

bool LzhDecoder::ReadLiteralTree() {
  int count = static_cast<int>(Get(kLiteralCountBits));
  if (count == 0) {
    int only = static_cast<int>(Get(kLiteralCountBits));
    if (only >= kLiteralSymbols) {
      Fail("a block's tree names a symbol it cannot hold");
      return false;
    }
    literal_tree_.SetSingle(only);
    return true;
  }
  if (count > kLiteralSymbols) {
    Fail("a block's tree has more symbols than it can hold");
    return false;
  }
  std::array<std::uint8_t, kLiteralSymbols> lengths{};
  for (int i = 0; i < count;) {
    int symbol = DecodeWith(length_tree_);
    if (symbol < 0) return false;
    if (symbol > 2) {
      lengths[i++] = static_cast<std::uint8_t>(symbol - 2);
      continue;
    }
    // A run of 25 zeros comes as symbol 2 with the extra value 5.
    int zeros = symbol == 0 ? 1 : symbol == 1 ? static_cast<int>(Get(4)) + 3 : static_cast<int>(Get(kLiteralCountBits)) + 20;
    if (i + zeros > kLiteralSymbols) {
      Fail("a block's tree has more symbols than it can hold");
      return false;
    }
    i += zeros;  // the lengths are zero already
  }
  if (!literal_tree_.Set(lengths, kLiteralTableBits)) {
    Fail("a block's tree is overfull");
    return false;
  }
  return fault_ == nullptr;
}

bool LzhDecoder::ReadBlockStart() {
  block_left_ = Get(16);
  if (block_left_ == 0) {
    Fail("the packed data holds an empty block");
    return false;
  }
  int position_symbols = PositionSymbols(window_bits_);
  // The order is that of the stream, and the literal tree's lengths are themselves coded with the
  // length tree.
  return ReadSmallTree(length_tree_, kLengthSymbols, kLengthCountBits, kLengthTreeZerosAfter) &&
         ReadLiteralTree() &&
         ReadSmallTree(position_tree_, position_symbols, PositionCountBits(window_bits_), -1);
}

// Fills out as far as the data goes and can be called again for more. After a fault it returns 0,
// even if this call had already written bytes, and 0 is also the normal end, so only fault_ tells
// them apart.
std::size_t LzhDecoder::Read(std::span<std::uint8_t> out) {
  const std::uint64_t mask = window_.size() - 1;
  std::size_t done = 0;
  while (done < out.size() && fault_ == nullptr) {
    if (copy_left_ > 0) {
      std::size_t n = std::min<std::size_t>(copy_left_, out.size() - done);
      std::size_t from = (written_ - copy_distance_) & mask;
      std::size_t to = written_ & mask;
      // A match may overlap its own output: distance 1 and length 5 repeat the last byte five
      // times, which needs the byte loop below.
      if (copy_distance_ >= n && from + n <= window_.size() && to + n <= window_.size()) {
        // Neither end wraps and the bytes do not overlap: copied whole.
        std::memmove(window_.data() + to, window_.data() + from, n);
        std::memcpy(out.data() + done, window_.data() + to, n);
        done += n;
        written_ += n;
        copy_left_ -= static_cast<std::uint32_t>(n);
        continue;
      }
      for (std::size_t k = 0; k < n; ++k) {
        std::uint8_t byte = window_[(written_ - copy_distance_) & mask];
        window_[written_ & mask] = byte;
        out[done++] = byte;
        ++written_;
      }
      copy_left_ -= static_cast<std::uint32_t>(n);
      continue;
    }
    if (left_ == 0) break;
    if (block_left_ == 0 && !ReadBlockStart()) break;
    --block_left_;
    int symbol = DecodeWith(literal_tree_);
    if (symbol < 0) break;
    if (symbol < 256) {
      window_[written_ & mask] = static_cast<std::uint8_t>(symbol);
      out[done++] = static_cast<std::uint8_t>(symbol);
      ++written_;
      --left_;
      continue;
    }
    std::uint32_t length = static_cast<std::uint32_t>(symbol - 256 + kMinMatch);
    int bits = DecodeWith(position_tree_);
    if (bits < 0) break;
    // With bits 5 and extra bits of 3 this is 16 + 3, and the stored value is one less than the
    // distance, so 20.
    std::uint32_t distance = bits <= 1 ? static_cast<std::uint32_t>(bits) : (1u << (bits - 1)) + Get(bits - 1);
    distance += 1;
    if (distance > written_ || distance > window_.size()) {
      Fail("a match in the packed data reaches before its start");
      break;
    }
    if (length > left_) {
      Fail("the packed data unpacks to more than the header says");
      break;
    }
    // The whole match is charged here, so left_ can be 0 while copy_left_ still has bytes to hand
    // out.
    left_ -= length;
    copy_left_ = length;
    copy_distance_ = distance;
  }
  // Bits taken since the last Refill have not been checked against the real ones yet.
  if (left_ == 0 && copy_left_ == 0 && consumed_ > real_bits_) Fail("the packed data ends early");
  return fault_ ? 0 : done;
}

}  // namespace kormel::archive
