/*
 * Packs generated inputs and unpacks them again, expecting the same bytes, the right CRC and no
 * fault. Cases() supplies the inputs, chosen for edge cases such as no data, distances around the
 * window's size and very skewed counts. Other tests bound the packed size, check when a member is
 * stored instead, and check the code lengths the trees are built from.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "archive/lzh_crc16.h"
#include "archive/lzh_huffman.h"
#include "lzh_test_data.h"

namespace kormel::archive {
namespace {

using testing::Bytes;

// Copies whole units until there are enough bytes, then cuts the excess. The unit must not be
// empty, or the loop would never end for a size above 0.
Bytes Repeated(const Bytes& unit, std::size_t size) {
  Bytes bytes;
  while (bytes.size() < size) bytes.insert(bytes.end(), unit.begin(), unit.end());
  bytes.resize(size);
  return bytes;
}

struct Case {
  const char* what;
  Bytes data;
};

std::vector<Case> Cases() {
  Bytes fibonacci;  // byte counts that grow a tree deeper than 16 bits
  // The step makes a the old b and b their sum, so the counts run 1, 1, 2, 3, 5 and so on, 317810
  // bytes over the 26 symbols.
  for (std::uint64_t a = 1, b = 1, symbol = 0; symbol < 26; ++symbol, b = a + b, a = b - a) {
    fibonacci.insert(fibonacci.end(), a, static_cast<std::uint8_t>(symbol * 9));
  }
  // Left in order, the equal bytes would form runs that pack as matches, and the literal counts
  // would lose their skew.
  std::mt19937 shuffle(7);
  std::shuffle(fibonacci.begin(), fibonacci.end(), shuffle);
  return {
      {"empty", {}},
      {"one byte", {'x'}},
      {"two bytes", {0, 255}},
      {"one byte repeated", Bytes(100000, 'a')},
      {"a short pattern repeated", Repeated({'a', 'b', 'c', '\r', '\n'}, 70001)},
      {"random", testing::RandomBytes(200000, 1)},
      {"log text", testing::LogText(300 * 1024, 2)},
      // Random blocks repeated a window apart, a byte less and a byte more.
      {"matches a whole window back", Repeated(testing::RandomBytes(8192, 3), 40000)},
      {"matches a window less one back", Repeated(testing::RandomBytes(8191, 4), 40000)},
      {"matches just out of the window", Repeated(testing::RandomBytes(8193, 5), 40000)},
      {"matches of 256 and 257 bytes", Repeated(testing::RandomBytes(257, 6), 30000)},
      {"skewed counts", fibonacci},
  };
}

TEST(LzhCodec, RoundTripsOnOneThreadAndMany) {
  for (const Case& c : Cases()) {
    for (unsigned threads : {1u, 4u}) {
      // Small chunks join at every bit offset; the large one packs in one.
      for (std::size_t chunk : {std::size_t{1000}, std::size_t{65536}, kLzhChunkBytes}) {
        SCOPED_TRACE(std::string(c.what) + ", threads " + std::to_string(threads) + ", chunk " + std::to_string(chunk));
        testing::Packed packed = testing::Pack(c.data, threads, chunk, 7777);
        EXPECT_EQ(packed.crc, LzhCrc16Of(c.data));
        // 13 is the window size in bits that the encoder packs with.
        testing::Unpacked back = testing::Unpack(packed.bytes, 13, c.data.size());
        EXPECT_EQ(back.fault, nullptr);
        EXPECT_TRUE(back.bytes == c.data);
      }
    }
  }
}

TEST(LzhCodec, PacksWhatRepeatsSmall) {
  Bytes log = testing::LogText(300 * 1024, 2);
  EXPECT_LT(testing::Pack(log, 1).bytes.size(), log.size() / 3);
  EXPECT_LT(testing::Pack(Bytes(100000, 'a'), 1).bytes.size(), 1000u);
  // Random data grows a little: each literal costs its 8 bits and the trees.
  Bytes random = testing::RandomBytes(200000, 1);
  std::size_t packed = testing::Pack(random, 1).bytes.size();
  // At most 1% growth, here less than 202000 bytes.
  EXPECT_LT(packed, 200000u * 101 / 100);
  // Which then is stored.
  EXPECT_EQ(LzhMethodFor(random.size(), packed), LzhMethod::lh0);
  // A single byte saved is enough for lh5, while equal sizes, as with 0 and 0, are stored.
  EXPECT_EQ(LzhMethodFor(log.size(), log.size() - 1), LzhMethod::lh5);
  EXPECT_EQ(LzhMethodFor(0, 0), LzhMethod::lh0);
}

TEST(LzhHuffman, LengthsStayWithinTheLimitAndFillTheCode) {
  std::vector<std::vector<std::uint32_t>> counts_cases;
  std::vector<std::uint32_t> fibonacci{1, 1};
  while (fibonacci.size() < 40) fibonacci.push_back(fibonacci[fibonacci.size() - 1] + fibonacci[fibonacci.size() - 2]);
  // Without a limit, 40 such counts would give codes up to 39 bits long.
  counts_cases.push_back(fibonacci);
  counts_cases.push_back(std::vector<std::uint32_t>(510, 1));
  counts_cases.push_back({5, 0, 0, 7});
  std::vector<std::uint32_t> skewed(510, 1);
  skewed[0] = 1u << 30;
  counts_cases.push_back(skewed);
  for (const auto& counts : counts_cases) {
    std::vector<std::uint8_t> lengths = HuffmanLengths(counts, 16);
    std::uint64_t space = 0;
    for (std::size_t s = 0; s < counts.size(); ++s) {
      EXPECT_LE(lengths[s], 16);
      EXPECT_EQ(lengths[s] == 0, counts[s] == 0);
      // A code of length L takes 2^(16 - L) of the 65536 16-bit patterns. For {5, 0, 0, 7} both
      // used symbols get length 1, and 32768 + 32768 fills the space exactly.
      if (lengths[s]) space += std::uint64_t{1} << (16 - lengths[s]);
    }
    EXPECT_EQ(space, 1u << 16);
  }
  // A lone symbol gets no code at all, so the block writer names the symbol itself in place of
  // lengths.
  std::vector<std::uint32_t> one{0, 0, 9};
  EXPECT_EQ(HuffmanLengths(one, 16), (std::vector<std::uint8_t>{0, 0, 0}));
}

}  // namespace
}  // namespace kormel::archive
