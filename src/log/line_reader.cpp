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

// Words of marks: one for each 64 bytes, and a clear one behind them.
constexpr std::size_t kMarkWords = (kBufferSize + 63) / 64 + 1;

}  // namespace

LineReader::LineReader(files::InputSource& input)
    : input_(input), nextNul_(kUnknown), nextCr_(kUnknown), nextOdd_(kUnknown) {
  buffer_.reset(new (std::nothrow) char[kBufferSize]);
  crMarks_.reset(new (std::nothrow) std::uint64_t[kMarkWords]);
  oddMarks_.reset(new (std::nothrow) std::uint64_t[kMarkWords]);
  lfMarks_.reset(new (std::nothrow) std::uint64_t[kMarkWords]);
  if (!buffer_ || !crMarks_ || !oddMarks_ || !lfMarks_) {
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
  // Its bytes stand as the input has them unless a NUL was squeezed out;
  // their place alone cannot tell, since a fill moves the line up to the
  // bytes behind it.
  const bool whole = lineEndSize == 2 && !squeezed_;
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
    squeezed_ = false;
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
      squeezed_ = true;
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

// Marks the CRs and the odd bytes from the word that holds byte `from` up
// to end_. Whether an LF or a CR is odd depends on the byte behind it; the
// byte behind end_ is not known yet, so a CR there is odd, and its line is
// collected. The marks in front of `from` stay as they are: they stand for
// bytes in front of scan_, which are not looked at again.
void LineReader::MarkLines(std::size_t from) {
  const std::size_t first = from / 64;
  const std::size_t last = (end_ + 63) / 64;  // the clear word behind the bytes
  const platform::ByteMarks wanted[] = {{'\r', crMarks_.get() + first},
                                        {'\n', lfMarks_.get() + first},
                                        {'\0', oddMarks_.get() + first}};
  platform::MarkBytes(buffer_.get() + first * 64, end_ - first * 64, wanted);
  crMarks_[last] = 0;
  lfMarks_[last] = 0;
  // The first NUL and the first odd byte from the first word marked on, for
  // Next and NextOdd; a NUL in front of scan_ was squeezed out already, and
  // they look again then.
  std::size_t firstNul = end_;
  std::size_t firstOdd = end_;
  for (std::size_t w = first; w < last; ++w) {
    const std::uint64_t nuls = oddMarks_[w];
    const std::uint64_t crs = crMarks_[w];
    const std::uint64_t lfs = lfMarks_[w];
    // Bit i: byte i + 1 is a CR, an LF.
    const std::uint64_t crBehind = crs >> 1 | crMarks_[w + 1] << 63;
    const std::uint64_t lfBehind = lfs >> 1 | lfMarks_[w + 1] << 63;
    const std::uint64_t odd = nuls | (crs & ~lfBehind) | (lfs & crBehind);
    oddMarks_[w] = odd;
    if (odd != 0 && firstOdd == end_) [[unlikely]] {
      firstOdd = w * 64 + static_cast<std::size_t>(std::countr_zero(odd));
    }
    if (nuls != 0 && firstNul == end_) [[unlikely]] {
      firstNul = w * 64 + static_cast<std::size_t>(std::countr_zero(nuls));
    }
  }
  oddMarks_[last] = 0;
  marked_ = end_;
  nextNul_ = firstNul;
  nextOdd_ = firstOdd;
}

// The first odd byte at or after `from`, or end_.
std::size_t LineReader::FindOdd(std::size_t from) const {
  const std::size_t last = (end_ + 63) / 64;
  std::size_t w = from / 64;
  std::uint64_t odd = oddMarks_[w] & (~std::uint64_t{0} << (from % 64));
  while (odd == 0) {
    if (++w >= last) return end_;
    odd = oddMarks_[w];
  }
  return w * 64 + static_cast<std::size_t>(std::countr_zero(odd));
}

LineReader::PlainRun LineReader::StartPlainRun() {
  PlainRun run;
  run.scan = scan_;
  run.previousStart = kUnknown;
  run.base = scan_ / 64 * 64;
  run.crs = crMarks_[scan_ / 64] & (~std::uint64_t{0} << (scan_ % 64));
  run.odd = NextOdd(scan_);
  return run;
}

// Takes plain lines until kBatch or more of them are to be sorted or no
// more plain lines follow, and notes those to sort in `batch`; gives their
// number. This loop runs for nearly every line of a log. It makes no call,
// so its state stays in registers, and it notes every line, keeping only
// those to sort, so that no branch depends on the line's first byte, which
// the processor could only guess. What needs looking at less often than
// every line is looked at once a word of marks: whether the batch is full
// (a word holds at most 64 lines), and whether a line may be too long (only
// a line whose CR lies in another word than its start can be).
std::size_t LineReader::TakePlainBatch(const ByteSet& sorted, PlainRun& run, ToSort* batch) {
  const char* const bytes = buffer_.get();
  const std::uint64_t* const crMarks = crMarks_.get();
  const std::size_t end = end_;
  std::size_t scan = run.scan;
  std::size_t previousStart = run.previousStart;
  std::size_t base = run.base;
  std::uint64_t crs = run.crs;
  std::size_t odd = run.odd;
  ToSort* next = batch;
  bool ended = false;
  for (;;) {
    if (crs == 0) {
      if (next - batch >= static_cast<std::ptrdiff_t>(kBatch)) break;
      // On to the next word that holds a CR. Past the bytes held, or when a
      // CR of that word could end a line that is too long, the run ends: such
      // a line is collected, which raises 5.
      do {
        base += 64;
        ended = base >= end || base + 63 - scan > kMaxLineLength;
      } while (!ended && (crs = crMarks[base / 64]) == 0);
      if (ended) break;
    }
    const std::size_t cr = base + static_cast<unsigned>(std::countr_zero(crs));
    if (cr >= odd) {
      if (odd >= scan) {  // the line holds an odd byte, or its CR is one
        ended = true;
        break;
      }
      // The odd byte was the LF in front of this line, an LF that ended the
      // line before with its CR and is followed by the CR of an empty line.
      odd = NextOdd(scan);
      continue;
    }
    crs &= crs - 1;
    *next = {previousStart, scan, cr};
    next += sorted[static_cast<unsigned char>(bytes[scan])];
    previousStart = scan;
    scan = cr + 2;
  }
  run.scan = scan;
  run.previousStart = previousStart;
  run.base = base;
  run.crs = crs;
  run.odd = odd;
  run.ended = ended;
  return static_cast<std::size_t>(next - batch);
}

// Makes the last line of the run the current line, and the one in front of
// it the previous line.
void LineReader::EndPlainRun(const PlainRun& run) {
  const std::size_t last = run.previousStart;
  if (run.scan == scan_) return;  // no line taken
  if (last == scan_) {
    previous_ = current_;
  } else {
    // The line in front of the last one starts behind the CR LF of the line
    // in front of it, or where the run started.
    const std::size_t cr = last - 2;
    std::size_t w = cr / 64;
    std::uint64_t crs = crMarks_[w] & ((std::uint64_t{1} << (cr % 64)) - 1);
    while (crs == 0 && w * 64 > scan_) crs = crMarks_[--w];
    std::size_t start = scan_;
    if (crs != 0) {
      const std::size_t before = w * 64 + 63 - static_cast<std::size_t>(std::countl_zero(crs));
      if (before >= scan_) start = before + 2;
    }
    previous_ = {start, cr - start};
  }
  current_ = {last, run.scan - 2 - last};
  verbatim_ = view(last, run.scan);
  scan_ = run.scan;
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
    if (lineEnds_) lineEnds_->Note(std::string_view(buffer_.get() + end_, got));
    if (firstMoved < marked_) marked_ = firstMoved;
    if (end_ < marked_) marked_ = end_;
    end_ += got;
    MarkLines(marked_);
  }
  return inLine_ || scan_ < end_;
}

}  // namespace kormel::log
