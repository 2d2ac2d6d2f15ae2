#include "log/day_copy.h"

#include "files/channels.h"

namespace kormel::log {

void DayCopy::WriteOut() {
  if (pending_.empty()) return;
  const std::string_view bytes = pending_;
  pending_ = {};
  files::WriteText(channel_, bytes);
}

// A line that does not follow the gathered ones in the buffer.
void DayCopy::AddApart(std::string_view line, std::string_view verbatim) {
  WriteOut();
  if (verbatim.empty()) {
    files::WriteLine(channel_, line);
  } else {
    pending_ = verbatim;
  }
}

}  // namespace kormel::log
