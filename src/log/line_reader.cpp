#include "log/line_reader.h"

#include <cstring>
#include <new>
#include <string>

#include "base/failure.h"
#include "platform/byte_marks.h"

namespace kormel::log {
namespace {

// Room for the current line and the one being collected, each at its
// longest, and the CR behind it, besides a whole read.
constexpr std::size_t kBufferSize = LineReader::kReadSize + 2 * kMaxLineLength + 1;

// Words of CR marks: one for each 64 bytes, and a clear one behind them.
constexpr std::size_t kMarkWords = (kBufferSize + 63) / 64 + 1;

}  // namespace

LineReader::LineReader(files::InputSource& input)
    : input_(input), nextNul_(kUnknown), nextCr_(kUnknown) {
  buffer_.reset(new (std::nothrow) char[kBufferSize]);
  crMarks_.reset(new (std::nothrow) std::uint64_t[kMarkWords]);
  if (!buffer_ || !crMarks_) {
    base::RaiseError(base::error::kOutOfStringSpace,
                    {"cannot read", input_.Name(), "No memory for the line buffer"});
  }
}

// Takes the bytes from `from` to `to` into the line being collected, moving
// them up behind its earlier bytes when NULs were dropped in between.
void LineReader::AppendToLine(std::size_t from, std::size_t to) {
  const std::size_t at = line_.start + line_.size;
  if (at != from) std::memmove(buffer_.get() + at, buffer_.get() + from, to - from);
  line_.size += to - from;
  afterLineFeed_ = buffer_[to - 1] == '\n';
  scan_ = to;
  if (line_.size > kMaxLineLength) tooLong_ = true;
}

// The line being collected is complete; its line end (0, 1 or 2 bytes)
// starts at scan_.
void LineReader::EndLine(std::size_t lineEndSize) {
  previous_ = current_;
  current_ = line_;
  inLine_ = false;
  const bool whole = lineEndSize == 2 && line_.start + line_.size == scan_;
  verbatim_ = whole ? std::string_view(buffer_.get() + line_.start, line_.size + 2) : std::string_view();
  scan_ += lineEndSize;
}

// Collects a line byte rule by byte rule, over as many reads as it takes.
bool LineReader::CollectLine() {
  if (tooLong_) return false;
  if (!inLine_) {
    if (scan_ == end_) return false;
    inLine_ = true;
    line_ = {scan_, 0};
    afterLineFeed_ = false;
  }
  for (;;) {
    const std::size_t nul = Next('\0', nextNul_, scan_);
    const std::size_t cr = Next('\r', nextCr_, scan_);
    const std::size_t stop = nul < cr ? nul : cr;
    if (stop > scan_) {
      AppendToLine(scan_, stop);
      if (tooLong_) return false;
    }
    if (stop == end_) {
      if (!ended_) return false;
      EndLine(0);  // the last line needs no line end
      return true;
    }
    if (stop == nul) {
      ++scan_;
      afterLineFeed_ = false;
      continue;
    }
    if (afterLineFeed_) {
      AppendToLine(scan_, scan_ + 1);  // a CR right behind an ordinary LF
      if (tooLong_) return false;
      continue;
    }
    if (scan_ + 1 == end_ && !ended_) return false;  // the byte behind the CR decides
    EndLine(scan_ + 1 < end_ && buffer_[scan_ + 1] == '\n' ? 2 : 1);
    return true;
  }
}

// Moves a span's bytes to `to`, returning where the next span goes;
// `firstMoved` is lowered to `to` when bytes moved.
std::size_t LineReader::Keep(Span& span, std::size_t to, std::size_t& firstMoved) {
  if (span.start != to && span.size > 0) {
    std::memmove(buffer_.get() + to, buffer_.get() + span.start, span.size);
    if (to < firstMoved) firstMoved = to;
  }
  span.start = to;
  return to + span.size;
}

// Marks the CRs from the word that holds byte `from` up to end_.
void LineReader::MarkCrs(std::size_t from) {
  const std::size_t start = from / 64 * 64;
  const std::size_t nul =
      platform::MarkBytes(buffer_.get() + start, end_ - start, '\r', '\0', crMarks_.get() + start / 64);
  crMarks_[(end_ + 63) / 64] = 0;
  marked_ = end_;
  // A NUL in front of scan_ was squeezed out already; Next looks again then.
  nextNul_ = start + nul;
}

bool LineReader::FillBuffer() {
  if (tooLong_) {
    base::RaiseError(base::error::kIllegalFunctionCall,
                    {"cannot read", input_.Name(),
                     "A line reaches " + std::to_string(kMaxLineLength + 1) + " bytes"});
  }
  if (!ended_) {
    std::size_t firstMoved = end_;
    std::size_t to = Keep(current_, 0, firstMoved);
    previous_ = {};
    verbatim_ = {};
    if (inLine_) to = Keep(line_, to, firstMoved);
    Span rest{scan_, end_ - scan_};  // at most a CR whose follower is not read yet
    end_ = Keep(rest, to, firstMoved);
    scan_ = rest.start;
    nextCr_ = kUnknown;
    const std::size_t got = input_.Take(buffer_.get() + end_, kBufferSize - end_);
    if (got == 0) ended_ = true;
    if (firstMoved < marked_) marked_ = firstMoved;
    if (end_ < marked_) marked_ = end_;
    end_ += got;
    MarkCrs(marked_);
  }
  return inLine_ || scan_ < end_;
}

}  // namespace kormel::log
