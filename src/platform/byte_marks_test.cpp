#include "platform/byte_marks.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace kormel::platform {
namespace {

// Every length up to a few words, at every start within a word, over bytes
// dense with the two values looked for, against a byte-by-byte reading.
TEST(MarkBytes, MarksEachWantedByteAndFindsTheFirstWatchedOne) {
  std::mt19937 random(1996);
  const char alphabet[] = {'\r', '\0', 'a', '\n', '\r', 'b'};
  std::string bytes(400, ' ');
  for (char& c : bytes) c = alphabet[random() % sizeof alphabet];
  for (std::size_t start = 0; start < 64; ++start) {
    for (std::size_t count = 0; count + start <= bytes.size(); ++count) {
      std::vector<std::uint64_t> marks((count + 63) / 64 + 1, ~std::uint64_t{0});
      const std::size_t watched = MarkBytes(bytes.data() + start, count, '\r', '\0', marks.data());
      const std::size_t firstNul = bytes.substr(start, count).find('\0');
      ASSERT_EQ(watched, firstNul == std::string::npos ? count : firstNul)
          << "start " << start << ", count " << count;
      for (std::size_t i = 0; i < (count + 63) / 64 * 64; ++i) {
        const bool marked = (marks[i / 64] >> (i % 64)) & 1;
        ASSERT_EQ(marked, i < count && bytes[start + i] == '\r')
            << "start " << start << ", count " << count << ", byte " << i;
      }
    }
  }
}

}  // namespace
}  // namespace kormel::platform
