#include "log/line_reader.h"

#include <cstring>

#include "run/failure.h"

namespace kormel::log {
namespace {

const char* FindFirst(const char* begin, const char* end, char wanted) {
  return static_cast<const char*>(std::memchr(begin, wanted, static_cast<std::size_t>(end - begin)));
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
    const char* cr = FindFirst(begin, end, '\r');
    const char* nul = FindFirst(begin, cr ? cr : end, '\0');
    const char* stop = nul ? nul : (cr ? cr : end);

    if (stop > begin) {
      if (line.size() + static_cast<std::size_t>(stop - begin) > kMaxLineLength) {
        run::RaiseError(run::error::kIllegalFunctionCall);
      }
      line.append(begin, stop);
      afterLineFeed_ = stop[-1] == '\n';
    }
    input_.Consume(static_cast<std::size_t>(stop - begin) + (stop == end ? 0 : 1));
    if (stop == end) continue;
    if (*stop == '\0') {
      afterLineFeed_ = false;
      continue;
    }
    // A CR.
    if (afterLineFeed_) {
      if (line.size() + 1 > kMaxLineLength) run::RaiseError(run::error::kIllegalFunctionCall);
      line += '\r';
      afterLineFeed_ = false;
      continue;
    }
    if (input_.Peek() == '\n') input_.Consume(1);
    return;
  }
}

}  // namespace kormel::log
