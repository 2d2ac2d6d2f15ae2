#include "log/day_copy.h"

#include "files/channels.h"

namespace kormel::log {

void DayCopy::WriteOut() {
  if (pending_.empty()) return;
  if (sharing_) {
    Share();
    return;
  }
  const std::string_view bytes = pending_;
  pending_ = {};
  files::WriteText(channel_, bytes);
}

void DayCopy::Finish() {
  WriteOut();
  StopSharing();
}

// A line that does not follow the gathered ones in the buffer: the first of
// a new fill of the reader, or one that is not written as the log has it.
void DayCopy::AddApart(std::string_view line, std::string_view verbatim) {
  WriteOut();
  if (verbatim.empty()) {
    // From here on the day copy differs from the log's bytes.
    StopSharing();
    files::WriteLine(channel_, line);
  } else {
    pending_ = verbatim;
  }
}

// Shares the log's blocks up to the last whole one that held_ and pending_
// reach, and holds back the rest. The bytes are still in memory here, so a
// refusal only means that they are written after all.
void DayCopy::Share() {
  const std::uint64_t end = shared_ + held_.size() + pending_.size();
  std::uint64_t reached = shared_;
  if (!files::ShareInputBlocks(channel_, logChannel_, shared_, end, reached)) {
    StopSharing();
    WriteOut();
    return;
  }
  // What is left lies at the end of held_ and pending_.
  const std::size_t rest = static_cast<std::size_t>(end - reached);
  if (rest > pending_.size()) {
    held_.erase(0, held_.size() - (rest - pending_.size()));
    held_.append(pending_);
  } else {
    held_.assign(pending_.substr(pending_.size() - rest));
  }
  shared_ = reached;
  pending_ = {};
}

// Writes what is held back; the lines that follow are written, too.
void DayCopy::StopSharing() {
  if (!sharing_) return;
  sharing_ = false;
  if (!held_.empty()) files::WriteText(channel_, held_);
  held_.clear();
  held_.shrink_to_fit();
}

}  // namespace kormel::log
