// What the channel tests do with channels beyond what the program does: read
// an input channel byte by byte, and close everything that is still open.
#pragma once

#include "files/channels.h"
#include "files/input_source.h"

namespace kormel::test_support {

/// True when no input remains on an input channel.
inline bool EndOfInput(int channel) { return files::InputOf(channel).Available().empty(); }

/// The next byte of an input channel, or -1 at the end of input.
inline int ReadByte(int channel) {
  files::InputSource& input = files::InputOf(channel);
  const int byte = input.Peek();
  if (byte >= 0) input.Consume(1);
  return byte;
}

/// Closes every open channel, lowest first, as the end of the run does; a
/// close that fails raises, and the next call goes on with the others.
inline void CloseAll() {
  while (files::CloseNextOpen()) {
  }
}

}  // namespace kormel::test_support
