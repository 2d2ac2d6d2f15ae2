#include "platform/byte_marks.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace kormel::platform {
namespace {

// Every length up to a few words, at every start within a word, over bytes
// dense with the values looked for, against a byte-by-byte reading; with
// the three values the line reader marks, and with more than one pass takes.
TEST(MarkBytes, MarksEachWantedValue) {
  std::mt19937 random(1996);
  const char alphabet[] = {'\r', '\0', 'a', '\n', '\r', 'b', '\x80'};
  std::string bytes(400, ' ');
  for (char& c : bytes) c = alphabet[random() % sizeof alphabet];
  const std::string valueSets[] = {std::string("\r\n\0", 3), std::string("\r\n\0ab\x80", 6)};
  for (const std::string& values : valueSets) {
    for (std::size_t start = 0; start < 64; ++start) {
      for (std::size_t count = 0; count + start <= bytes.size(); ++count) {
        const std::size_t words = (count + 63) / 64 + 1;
        std::vector<std::vector<std::uint64_t>> marks(values.size(), std::vector<std::uint64_t>(words, ~std::uint64_t{0}));
        std::vector<ByteMarks> wanted;
        for (std::size_t v = 0; v < values.size(); ++v) wanted.push_back({values[v], marks[v].data()});
        MarkBytes(bytes.data() + start, count, wanted);
        for (std::size_t v = 0; v < values.size(); ++v) {
          for (std::size_t i = 0; i < (count + 63) / 64 * 64; ++i) {
            const bool marked = (marks[v][i / 64] >> (i % 64)) & 1;
            ASSERT_EQ(marked, i < count && bytes[start + i] == values[v])
                << "value " << v << ", start " << start << ", count " << count << ", byte " << i;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace kormel::platform
