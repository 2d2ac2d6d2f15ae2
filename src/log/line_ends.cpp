#include "log/line_ends.h"

#include "platform/manual.h"

namespace kormel::log {

void LineEndsSeen::Note(std::string_view bytes) {
  // Once one CR LF is seen, nothing more can change the answer; a DOS log
  // gets there on its first line.
  if (crLf_ || bytes.empty()) return;
  if (lastWasCr_ && bytes.front() == '\n') {
    crLf_ = true;
    return;
  }
  if (!lineFeed_ && bytes.find('\n') != std::string_view::npos) lineFeed_ = true;
  if (lineFeed_ && bytes.find("\r\n") != std::string_view::npos) crLf_ = true;
  lastWasCr_ = bytes.back() == '\r';
}

std::string LineEndHint(const LineEndsSeen& seen) {
  if (!seen.OnlyBareLineFeeds()) return {};
  return "kormel: " + seen.logName + " has no CR LF line ends; kormel reads DOS text lines (" +
         std::string(platform::ManualFilesPart()) + ")\n";
}

}  // namespace kormel::log
