#include "archive/lzh_huffman.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <queue>

namespace kormel::archive {
namespace {

// The depth of each leaf of an ordinary Huffman tree over the used symbols,
// in the order they are given.
std::vector<int> TreeDepths(std::span<const std::uint32_t> counts, const std::vector<int>& used) {
  struct Node {
    std::uint64_t weight;
    int index;
  };
  auto heavier = [](const Node& a, const Node& b) {
    return a.weight != b.weight ? a.weight > b.weight : a.index > b.index;
  };
  std::priority_queue<Node, std::vector<Node>, decltype(heavier)> queue(heavier);
  std::vector<int> parent(2 * used.size(), -1);
  for (std::size_t i = 0; i < used.size(); ++i) {
    queue.push({counts[used[i]], static_cast<int>(i)});
  }
  int next = static_cast<int>(used.size());
  while (queue.size() > 1) {
    Node a = queue.top();
    queue.pop();
    Node b = queue.top();
    queue.pop();
    parent[a.index] = next;
    parent[b.index] = next;
    queue.push({a.weight + b.weight, next++});
  }
  // Parents are made after their children, so one pass from the root down
  // gives every depth.
  std::vector<int> depth(next, 0);
  for (int node = next - 2; node >= 0; --node) depth[node] = depth[parent[node]] + 1;
  depth.resize(used.size());
  return depth;
}

}  // namespace

std::vector<std::uint8_t> HuffmanLengths(std::span<const std::uint32_t> counts, int max_bits) {
  std::vector<std::uint8_t> lengths(counts.size(), 0);
  std::vector<int> used;
  for (std::size_t symbol = 0; symbol < counts.size(); ++symbol) {
    if (counts[symbol] > 0) used.push_back(static_cast<int>(symbol));
  }
  if (used.size() < 2) return lengths;

  std::vector<int> depth = TreeDepths(counts, used);
  std::array<std::uint32_t, kLzhMaxCodeBits + 2> at_length{};
  for (int d : depth) ++at_length[std::min(d, max_bits)];

  // Leaves pulled up to max_bits overfill the code; each step moves one leaf
  // down from max_bits and splits a shorter leaf in two, which empties one
  // slot of the longest length, until the code is exactly full.
  std::uint64_t full = std::uint64_t{1} << max_bits;
  std::uint64_t sum = 0;
  for (int len = 1; len <= max_bits; ++len) sum += std::uint64_t{at_length[len]} << (max_bits - len);
  while (sum > full) {
    --at_length[max_bits];
    for (int len = max_bits - 1; len > 0; --len) {
      if (at_length[len] != 0) {
        --at_length[len];
        at_length[len + 1] += 2;
        break;
      }
    }
    --sum;
  }

  // The most used symbols take the shortest codes.
  std::vector<int> order(used.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return counts[used[a]] > counts[used[b]];
  });
  std::size_t k = 0;
  for (int len = 1; len <= max_bits; ++len) {
    for (std::uint32_t n = 0; n < at_length[len]; ++n) lengths[used[order[k++]]] = static_cast<std::uint8_t>(len);
  }
  return lengths;
}

std::vector<std::uint16_t> CanonicalCodes(std::span<const std::uint8_t> lengths) {
  std::array<std::uint32_t, kLzhMaxCodeBits + 2> at_length{};
  for (std::uint8_t len : lengths) ++at_length[len];
  at_length[0] = 0;
  std::array<std::uint32_t, kLzhMaxCodeBits + 2> next{};
  std::uint32_t code = 0;
  for (int len = 1; len <= kLzhMaxCodeBits; ++len) {
    code = (code + at_length[len - 1]) << 1;
    next[len] = code;
  }
  std::vector<std::uint16_t> codes(lengths.size(), 0);
  for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol) {
    if (lengths[symbol] != 0) codes[symbol] = static_cast<std::uint16_t>(next[lengths[symbol]]++);
  }
  return codes;
}

}  // namespace kormel::archive
