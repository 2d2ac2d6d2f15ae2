// What the pass saw of the mailer log's line ends.
//
// kormel reads DOS text lines: a log saved with Unix line ends is one long
// line to it, which gives an empty FDTRANS and no error lines, or error 5
// once it reaches 32 KB. The run is right by the rules, but the sysop needs
// to hear why, so the driver names the log on standard error after the
// screen when it held LF bytes and not one CR LF.
#pragma once

#include <string>
#include <string_view>

namespace kormel::log {

class LineEndsSeen {
 public:
  /// Looks at the next bytes of the log, in the order read.
  void Note(std::string_view bytes);
  /// True when the bytes held an LF and never a CR right in front of one.
  bool OnlyBareLineFeeds() const { return lineFeed_ && !crLf_; }

  /// The host path of the log, for the hint.
  std::string logName;

 private:
  bool lineFeed_ = false;
  bool crLf_ = false;
  bool lastWasCr_ = false;  // a CR LF may be cut between two reads
};

/// The hint's line, "\n" at its end, or empty when the log had DOS line ends
/// (or none at all).
std::string LineEndHint(const LineEndsSeen& seen);

}  // namespace kormel::log
