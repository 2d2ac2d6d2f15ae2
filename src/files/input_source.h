// A stream of input bytes that ends at the end of its file or at its first
// end-of-file mark, read block by block.
//
// The readers of configuration items and of log lines are written against
// this, so that a channel feeds them in the program and a literal string in
// the tests.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace kormel::files {

class InputSource {
 public:
  virtual ~InputSource() = default;
  /// The bytes that can be had now; empty only when no input remains.
  virtual std::string_view Available() = 0;
  /// Uses up the first `count` bytes of what Available gave.
  virtual void Consume(std::size_t count) = 0;

  /// Moves up to `capacity` of the next bytes into `destination` and uses
  /// them up; 0 only when no input remains. A reader that keeps its own
  /// buffer takes its input this way, which a file can fill without a copy.
  virtual std::size_t Take(char* destination, std::size_t capacity) {
    const std::string_view bytes = Available();
    const std::size_t count = bytes.size() < capacity ? bytes.size() : capacity;
    if (count > 0) std::memcpy(destination, bytes.data(), count);
    Consume(count);
    return count;
  }

  /// The host path of the file the bytes come from, for a failure's
  /// description; empty for bytes that come from no file.
  virtual std::string Name() const { return {}; }

  /// The next byte without using it up, or -1 at the end of input.
  int Peek() {
    std::string_view bytes = Available();
    return bytes.empty() ? -1 : static_cast<unsigned char>(bytes.front());
  }
};

}  // namespace kormel::files
