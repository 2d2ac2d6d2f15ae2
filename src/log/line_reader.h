// Reading the mailer log line by line.
//
// A CR ends a line, taking an LF right behind it along. Any other LF is an
// ordinary byte, and so is a CR right behind such an LF: a log with bare LF
// line ends is one long line. NUL bytes are dropped. The end of the input, or
// an end-of-file mark, ends the last line. Lines move in blocks: the reader
// looks for CR and NUL with memchr rather than byte by byte.
#pragma once

#include <cstddef>
#include <string>

#include "files/input_source.h"

namespace kormel::log {

/// A line may hold at most this many bytes; one more raises 5.
inline constexpr std::size_t kMaxLineLength = 32766;

class LineReader {
 public:
  explicit LineReader(files::InputSource& input) : input_(input) {}

  /// True while input remains.
  bool HasInput() { return !input_.Available().empty(); }

  /// Reads the next line into `line`, which it replaces. Call only while
  /// HasInput is true.
  void ReadLine(std::string& line);

 private:
  files::InputSource& input_;
  bool afterLineFeed_ = false;  // the last byte taken into a line was an LF
};

}  // namespace kormel::log
