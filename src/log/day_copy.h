// Writing the day copy from the line reader's buffer.
//
// The day copy holds every line of the mailer log with CR LF behind it, and
// in a log whose lines end in CR LF that is the log's own bytes. Such lines
// are gathered while they lie one behind the other in the reader's buffer and
// go to the file in one piece; any other line is written as a line.
//
// As long as every line so far came as it stands in the log, the day copy is
// the log's first bytes, at the same offsets. On a file system with
// copy-on-write blocks the day copy then shares the log's blocks instead of
// getting the bytes written: nothing is copied, and the reader only scans.
// What is not a whole block yet is held back, since the reader's buffer is
// used again; from the first line that differs from the log's bytes on, and
// wherever the file system would copy, the bytes are written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kormel::log {

/// The day copy FDLOG.<day number>, written on its channel.
class DayCopy {
 public:
  /// Writes on `channel`, which must be open as a day file, the lines read
  /// from the file on the input channel `logChannel`, from its start.
  DayCopy(int channel, int logChannel) : channel_(channel), logChannel_(logChannel) {}

  /// Adds `verbatim`, one or more lines with their CR LF as the reader's
  /// buffer holds them, or, when it is empty, `line` and a CR LF.
  void Add(std::string_view line, std::string_view verbatim) {
    if (!verbatim.empty() && verbatim.data() == pending_.data() + pending_.size()) [[likely]] {
      pending_ = std::string_view(pending_.data(), pending_.size() + verbatim.size());
      return;
    }
    AddApart(line, verbatim);
  }

  /// Puts the gathered lines into the file, by sharing the log's blocks or
  /// on the channel. Call before the reader's buffer is used again, and
  /// before anything that could fail after them.
  void WriteOut();

  /// Writes what is held back. Call once, after the last line.
  void Finish();

 private:
  void AddApart(std::string_view line, std::string_view verbatim);
  void Share();
  void StopSharing();

  int channel_;
  int logChannel_;
  std::string_view pending_;
  // The day copy is the log's first bytes: [0, shared_) by shared blocks,
  // then held_, then pending_. False from the first line that differs from
  // the log's bytes on, or once the file system refused to share.
  bool sharing_ = true;
  std::uint64_t shared_ = 0;
  std::string held_;
};

}  // namespace kormel::log
