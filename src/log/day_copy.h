// Writing the day copy from the line reader's buffer.
//
// The day copy holds every line of the mailer log with CR LF behind it, and
// in a log whose lines end in CR LF that is the log's own bytes. Such lines
// are gathered while they lie one behind the other in the reader's buffer and
// go to the file in one piece; any other line is written as a line.
#pragma once

#include <string_view>

namespace kormel::log {

/// The day copy FDLOG.<day number>, written on its channel.
class DayCopy {
 public:
  /// Writes on `channel`, which must be open for output.
  explicit DayCopy(int channel) : channel_(channel) {}

  /// Adds `verbatim`, one or more lines with their CR LF as the reader's
  /// buffer holds them, or, when it is empty, `line` and a CR LF.
  void Add(std::string_view line, std::string_view verbatim) {
    if (!verbatim.empty() && verbatim.data() == pending_.data() + pending_.size()) [[likely]] {
      pending_ = std::string_view(pending_.data(), pending_.size() + verbatim.size());
      return;
    }
    AddApart(line, verbatim);
  }

  /// Writes the gathered lines on the channel. Call before the reader's
  /// buffer is used again, and before anything that could fail after them.
  void WriteOut();

 private:
  void AddApart(std::string_view line, std::string_view verbatim);

  int channel_;
  std::string_view pending_;
};

}  // namespace kormel::log
