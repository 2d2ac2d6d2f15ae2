#include "archive/lzh_chunk_encoder.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "archive/lzh_block_writer.h"
#include "archive/lzh_lh5_format.h"

namespace kormel::archive {
namespace {

using namespace lh5;

constexpr int kWindowBits = 13;
constexpr std::uint32_t kWindow = 1u << kWindowBits;
constexpr int kHashBits = 15;
// How far the search goes: candidates tried per position, the length that
// ends a search, the length above which the next position is not tried for
// a longer match, and the length above which that try looks at a quarter of
// the candidates. A 3-byte match far back costs more than its literals.
constexpr int kMaxChain = 32;
constexpr int kNiceLength = 64;
constexpr int kLazyLength = 16;
constexpr int kGoodLength = 8;
constexpr std::uint32_t kFarForShortMatch = 4096;
// Larger blocks spread the cost of their trees; text's statistics hold over
// this many codes.
constexpr std::size_t kBlockCodes = 32768;

class ChunkEncoder {
 public:
  explicit ChunkEncoder(std::span<const std::uint8_t> bytes)
      : data_(bytes.data()), size_(bytes.size()), head_(std::size_t{1} << kHashBits, -1), prev_(kWindow, -1) {
    block_.reserve(kBlockCodes);
  }

  LzhBits Run() {
    std::size_t pos = 0;
    int prev_len = 0;
    std::uint32_t prev_dist = 0;
    bool have_prev = false;
    while (pos < size_) {
      int cur_len = 0;
      std::uint32_t cur_dist = 0;
      if (pos + kMinMatch <= size_) {
        if (!have_prev || prev_len < kLazyLength) Find(pos, have_prev ? prev_len : 0, cur_len, cur_dist);
        Insert(pos);
      }
      if (have_prev && prev_len >= kMinMatch && cur_len <= prev_len) {
        Emit(static_cast<std::uint16_t>(256 + prev_len - kMinMatch), static_cast<std::uint16_t>(prev_dist - 1));
        std::size_t end = pos - 1 + static_cast<std::size_t>(prev_len);
        for (std::size_t q = pos + 1; q < end; ++q) {
          if (q + kMinMatch <= size_) Insert(q);
        }
        pos = end;
        have_prev = false;
        continue;
      }
      if (have_prev) Emit(data_[pos - 1], 0);
      have_prev = true;
      prev_len = cur_len;
      prev_dist = cur_dist;
      ++pos;
    }
    if (have_prev) Emit(data_[size_ - 1], 0);
    if (!block_.empty()) WriteLh5Block(block_, kWindowBits, out_);
    return out_.Take();
  }

 private:
  std::uint32_t HashAt(std::size_t pos) const {
    std::uint32_t three = data_[pos] | (std::uint32_t{data_[pos + 1]} << 8) | (std::uint32_t{data_[pos + 2]} << 16);
    return (three * 2654435761u) >> (32 - kHashBits);
  }

  void Insert(std::size_t pos) {
    std::uint32_t hash = HashAt(pos);
    prev_[pos & (kWindow - 1)] = head_[hash];
    head_[hash] = static_cast<std::int32_t>(pos);
  }

  static int CommonLength(const std::uint8_t* a, const std::uint8_t* b, int from, int limit) {
    int len = from;
    while (len + 8 <= limit) {
      std::uint64_t x, y;
      std::memcpy(&x, a + len, 8);
      std::memcpy(&y, b + len, 8);
      if (x != y) {
        std::uint64_t diff = x ^ y;
        int same = std::endian::native == std::endian::little ? std::countr_zero(diff) : std::countl_zero(diff);
        return len + same / 8;
      }
      len += 8;
    }
    while (len < limit && a[len] == b[len]) ++len;
    return len;
  }

  // The longest match for pos among the window's earlier positions, if it is
  // longer than `to_beat`, looked up before pos itself goes into the chains.
  // Its slot in prev_ still holds the position a whole window back, which the
  // search may take.
  void Find(std::size_t pos, int to_beat, int& best_len, std::uint32_t& best_dist) const {
    int limit = static_cast<int>(std::min<std::size_t>(kMaxMatch, size_ - pos));
    int best = std::max(kMinMatch - 1, to_beat);
    if (best >= limit) return;
    int nice = std::min(kNiceLength, limit);
    const std::uint8_t* here = data_ + pos;
    std::int64_t candidate = head_[HashAt(pos)];
    std::uint32_t dist = 0;
    for (int chain = to_beat >= kGoodLength ? kMaxChain / 4 : kMaxChain; candidate >= 0 && chain > 0; --chain) {
      std::uint32_t back = static_cast<std::uint32_t>(pos - static_cast<std::size_t>(candidate));
      if (back > kWindow) break;
      const std::uint8_t* there = data_ + candidate;
      if (there[best] == here[best] && there[0] == here[0] && there[1] == here[1]) {
        int len = CommonLength(there, here, 2, limit);
        if (len > best) {
          best = len;
          dist = back;
          if (len >= nice) break;
        }
      }
      std::int32_t next = prev_[static_cast<std::size_t>(candidate) & (kWindow - 1)];
      if (next >= candidate) break;
      candidate = next;
    }
    if (dist == 0 || (best == kMinMatch && dist > kFarForShortMatch)) return;
    best_len = best;
    best_dist = dist;
  }

  void Emit(std::uint16_t symbol, std::uint16_t distance) {
    block_.push_back({symbol, distance});
    if (block_.size() == kBlockCodes) {
      WriteLh5Block(block_, kWindowBits, out_);
      block_.clear();
    }
  }

  const std::uint8_t* data_;
  std::size_t size_;
  std::vector<std::int32_t> head_;
  std::vector<std::int32_t> prev_;
  std::vector<Lh5Code> block_;
  LzhBitWriter out_;
};

}  // namespace

LzhBits EncodeLh5Chunk(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return {};
  return ChunkEncoder(bytes).Run();
}

}  // namespace kormel::archive
