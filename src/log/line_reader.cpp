#include "log/line_reader.h"

#include <cstring>

#include "run/failure.h"

namespace kormel::log {
namespace {

const char* FindFirst(const char* begin, const char* end, char wanted) {
  return static_cast<const char*>(std::memchr(begin, wanted, static_cast<std::size_t>(end - begin)));
}

// Appends the bytes [begin, end) to the line, refusing a line that would grow
// past the longest one.
void Append(std::string& line, const char* begin, const char* end) {
  if (line.size() + static_cast<std::size_t>(end - begin) > kMaxLineLength) {
    run::RaiseError(run::error::kIllegalFunctionCall);
  }
  line.append(begin, end);
}

}  // namespace

void LineReader::ReadLine(std::string& line) {
  line.clear();
  afterLineFeed_ = false;
  for (;;) {
    const std::string_view block = input_.Available();
    if (block.empty()) return;  // the end of the input ends the line
    const char* const begin = block.data();
    const char* const end = begin + block.size();
    const char* const cr = FindFirst(begin, end, '\r');
    const char* const limit = cr ? cr : end;

    // The bytes up to the CR, without their NULs. Each search starts where the
    // one before stopped, so that a log full of NULs (as a crash leaves one)
    // costs no more than any other.
    for (const char* p = begin; p < limit;) {
      const char* nul = FindFirst(p, limit, '\0');
      const char* stop = nul ? nul : limit;
      if (stop > p) {
        Append(line, p, stop);
        afterLineFeed_ = stop[-1] == '\n';
      }
      if (!nul) break;
      afterLineFeed_ = false;
      p = nul + 1;
      while (p < limit && *p == '\0') ++p;
    }
    input_.Consume(static_cast<std::size_t>(limit - begin));
    if (!cr) continue;

    input_.Consume(1);
    if (afterLineFeed_) {
      // A CR right behind an LF of the line is a byte of the line.
      Append(line, cr, cr + 1);
      afterLineFeed_ = false;
      continue;
    }
    if (input_.Peek() == '\n') input_.Consume(1);
    return;
  }
}

}  // namespace kormel::log
