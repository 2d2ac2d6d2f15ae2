#include "archive/lzh_block_writer.h"

#include <array>
#include <span>

#include "archive/lzh_huffman.h"
#include "archive/lzh_lh5_format.h"

namespace kormel::archive {
namespace {

using namespace lh5;

struct Tree {
  std::vector<std::uint8_t> lengths;
  std::vector<std::uint16_t> codes;
  int used = 0;        // symbols with a count
  int only = 0;        // the one symbol, when used is 1 (or 0)
};

Tree MakeTree(std::span<const std::uint32_t> counts) {
  Tree tree;
  for (std::size_t s = 0; s < counts.size(); ++s) {
    if (counts[s] > 0) {
      ++tree.used;
      tree.only = static_cast<int>(s);
    }
  }
  tree.lengths = HuffmanLengths(counts, kLzhMaxCodeBits);
  tree.codes = CanonicalCodes(tree.lengths);
  return tree;
}

void PutCode(const Tree& tree, int symbol, LzhBitWriter& out) {
  out.Put(tree.lengths[symbol], tree.codes[symbol]);
}

// The literal/length lengths as the length tree's symbols: a length L as
// L + 2, and runs of zeros as 0 (one zero), 1 plus 4 bits (3 to 18 zeros)
// or 2 plus 9 bits (20 and more); 19 zeros go as one and eighteen. Calls
// `emit(symbol, extra_bits, extra)` for each.
template <typename Emit>
void ForEachLengthSymbol(const std::vector<std::uint8_t>& lengths, int count, Emit emit) {
  for (int i = 0; i < count;) {
    int len = lengths[i++];
    if (len != 0) {
      emit(len + 2, 0, 0);
      continue;
    }
    int zeros = 1;
    while (i < count && lengths[i] == 0) {
      ++i;
      ++zeros;
    }
    if (zeros <= 2) {
      for (int k = 0; k < zeros; ++k) emit(0, 0, 0);
    } else if (zeros <= 18) {
      emit(1, 4, zeros - 3);
    } else if (zeros == 19) {
      emit(0, 0, 0);
      emit(1, 4, 15);
    } else {
      emit(2, kLiteralCountBits, zeros - 20);
    }
  }
}

int UsedCount(const std::vector<std::uint8_t>& lengths) {
  int count = static_cast<int>(lengths.size());
  while (count > 0 && lengths[count - 1] == 0) --count;
  return count;
}

// The lengths of the length tree or the position tree, as 3 bits each, or
// for 7 and more as that many less 3 bits of ones and a final zero.
void WriteSmallTreeLengths(const Tree& tree, int count_bits, int zeros_after, LzhBitWriter& out) {
  if (tree.used <= 1) {
    out.Put(count_bits, 0);
    out.Put(count_bits, static_cast<std::uint32_t>(tree.only));
    return;
  }
  const auto& lengths = tree.lengths;
  int count = UsedCount(lengths);
  out.Put(count_bits, static_cast<std::uint32_t>(count));
  for (int i = 0; i < count;) {
    int len = lengths[i++];
    if (len <= 6) {
      out.Put(3, static_cast<std::uint32_t>(len));
    } else {
      out.Put(len - 3, (1u << (len - 3)) - 2);
    }
    if (i == zeros_after) {
      int skip = 0;
      while (skip < 3 && i < count && lengths[i] == 0) {
        ++i;
        ++skip;
      }
      out.Put(2, static_cast<std::uint32_t>(skip));
    }
  }
}

}  // namespace

void WriteLh5Block(const std::vector<Lh5Code>& codes, int window_bits, LzhBitWriter& out) {
  int position_symbols = PositionSymbols(window_bits);
  std::array<std::uint32_t, kLiteralSymbols> literal_counts{};
  std::vector<std::uint32_t> position_counts(position_symbols, 0);
  for (const Lh5Code& code : codes) {
    ++literal_counts[code.symbol];
    if (code.symbol >= 256) ++position_counts[PositionSymbolOf(code.distance)];
  }
  Tree literals = MakeTree(literal_counts);
  Tree positions = MakeTree(position_counts);

  out.Put(16, static_cast<std::uint32_t>(codes.size()));
  if (literals.used <= 1) {
    out.Put(kLengthCountBits, 0);
    out.Put(kLengthCountBits, 0);
    out.Put(kLiteralCountBits, 0);
    out.Put(kLiteralCountBits, static_cast<std::uint32_t>(literals.only));
  } else {
    int count = UsedCount(literals.lengths);
    std::array<std::uint32_t, kLengthSymbols> length_counts{};
    ForEachLengthSymbol(literals.lengths, count, [&](int symbol, int, int) { ++length_counts[symbol]; });
    Tree length_tree = MakeTree(length_counts);
    WriteSmallTreeLengths(length_tree, kLengthCountBits, kLengthTreeZerosAfter, out);
    out.Put(kLiteralCountBits, static_cast<std::uint32_t>(count));
    ForEachLengthSymbol(literals.lengths, count, [&](int symbol, int extra_bits, int extra) {
      PutCode(length_tree, symbol, out);
      out.Put(extra_bits, static_cast<std::uint32_t>(extra));
    });
  }
  WriteSmallTreeLengths(positions, PositionCountBits(window_bits), -1, out);

  for (const Lh5Code& code : codes) {
    PutCode(literals, code.symbol, out);
    if (code.symbol < 256) continue;
    int symbol = PositionSymbolOf(code.distance);
    PutCode(positions, symbol, out);
    if (symbol > 1) out.Put(symbol - 1, code.distance);
  }
}

}  // namespace kormel::archive
