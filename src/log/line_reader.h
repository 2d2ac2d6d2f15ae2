// Reading the mailer log line by line.
//
// A CR ends a line, taking an LF right behind it along. Any other LF is an
// ordinary byte, and so is a CR right behind such an LF: a log with bare LF
// line ends is one long line. NUL bytes are dropped. The end of the input, or
// an end-of-file mark, ends the last line.
//
// A busy hub's log runs to hundreds of megabytes, so the reader keeps the
// input in one large buffer of its own and hands lines out as views into it.
// It marks the CRs of each read in one pass with vector instructions, and
// with them the odd bytes: NULs, CRs with no LF behind them and LFs with a CR
// behind them. A line with no odd byte in it, its CR included, is plain: it
// ends in CR LF, needs none of the other rules, and is taken as it stands,
// going from CR to CR with one comparison against the next odd byte. Only
// the other lines are collected byte rule by byte rule, their NUL bytes
// squeezed out in place. The buffer holds the current line and the previous
// one whole: before it reads on, it moves them to its front, so its size
// never grows with the log.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "files/input_source.h"
#include "log/line_ends.h"

namespace kormel::log {

/// A line may hold at most this many bytes; one more raises 5.
inline constexpr std::size_t kMaxLineLength = 32766;

/// A set of byte values, looked up by value.
using ByteSet = std::array<bool, 256>;

class LineReader {
 public:
  /// How much the reader asks of its input at a time.
  static constexpr std::size_t kReadSize = 1024 * 1024;

  /// Raises 14 when there is no memory for the buffer.
  explicit LineReader(files::InputSource& input);

  /// Shows every byte read from here on to `seen` as well.
  void WatchLineEnds(LineEndsSeen& seen) { lineEnds_ = &seen; }

  /// Makes room and reads on, after the lines given out so far have been
  /// dealt with: views of them are no longer valid, except that of the
  /// current line, which stays the previous line of the next one.
  /// Raises 5 when a line reaches 32,767 bytes. False when no input remains.
  bool FillBuffer();

  /// Takes every line that the buffer holds whole, and returns when the
  /// buffer must be filled again. Every line goes to
  /// copy(line, verbatim) in order: `verbatim` holds the bytes of one line
  /// or of several lines in a row, their CR LF included, as the buffer holds
  /// them; when it is empty, `line` is one line without its line end (one
  /// that verbatim() would not give).
  /// Before a line is copied, sort(current, previous) is called for it
  /// (the values of the accessors below) when its first byte is in
  /// `sorted`, or when it is not plain; an empty line is looked up under CR,
  /// since no line starts with one. Views stay valid like current().
  template <typename Sort, typename Copy>
  void ForEachLine(const ByteSet& sorted, Sort&& sort, Copy&& copy);

  /// The line taken last, and the line before it. Both stay valid until the
  /// next call of ForEachLine or FillBuffer.
  std::string_view current() const { return view(current_); }
  std::string_view previous() const { return view(previous_); }

  /// The current line followed by its CR LF, as the buffer holds them, when
  /// they are the input's own bytes; otherwise (a CR alone, no line end at
  /// all, or NUL bytes that were squeezed out of the line) empty. Valid like
  /// current(). Consecutive lines come out as consecutive bytes, so a copy
  /// of the log can be written from the buffer in large pieces; and as long
  /// as every line comes so, the pieces are the input from its start.
  std::string_view verbatim() const { return verbatim_; }

 private:
  // Marks a search that must be made afresh.
  static constexpr std::size_t kUnknown = static_cast<std::size_t>(-1);

  struct Span {
    std::size_t start = 0;
    std::size_t size = 0;
  };

  std::string_view view(Span span) const { return {buffer_.get() + span.start, span.size}; }
  std::string_view view(std::size_t from, std::size_t to) const { return {buffer_.get() + from, to - from}; }
  void AppendToLine(std::size_t from, std::size_t to);
  void EndLine(std::size_t lineEndSize);
  std::size_t Keep(Span& span, std::size_t to, std::size_t& firstMoved);
  bool CollectLine();
  void MarkLines(std::size_t from);
  std::size_t FindOdd(std::size_t from) const;
  template <typename Sort, typename Copy>
  void TakePlainLines(const ByteSet& sorted, Sort& sort, Copy& copy);

  // Where a run of plain lines stands between batches.
  struct PlainRun {
    std::size_t scan;           // where the next line starts
    std::size_t previousStart;  // where the line in front of it starts; kUnknown before the run's second line
    std::size_t base;           // the first byte of the word of CR marks being gone through
    std::uint64_t crs;          // the CRs of that word not yet taken
    std::size_t odd;            // the first odd byte not in front of scan
    bool ended = false;         // no more plain lines follow
  };
  // A line of the run to be sorted: where it and the line in front of it
  // start, and its CR. Of four words, so that a step is a shift.
  struct alignas(4 * sizeof(std::size_t)) ToSort {
    std::size_t previousStart;
    std::size_t start;
    std::size_t cr;
  };
  // A batch is full with this many lines, and has room for a word's more.
  static constexpr std::size_t kBatch = 256;
  static constexpr std::size_t kBatchRoom = kBatch + 64;

  PlainRun StartPlainRun();
  std::size_t TakePlainBatch(const ByteSet& sorted, PlainRun& run, ToSort* batch);
  void EndPlainRun(const PlainRun& run);

  // The first `wanted` byte at or after `at`, or end_; `found` remembers it,
  // so that each stretch of the buffer is searched once.
  std::size_t Next(char wanted, std::size_t& found, std::size_t at) {
    if (found == kUnknown || found < at) {
      const void* hit = std::memchr(buffer_.get() + at, wanted, end_ - at);
      found = hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - buffer_.get()) : end_;
    }
    return found;
  }

  // The same for the odd bytes, over their marks.
  std::size_t NextOdd(std::size_t at) {
    if (nextOdd_ == kUnknown || nextOdd_ < at) nextOdd_ = FindOdd(at);
    return nextOdd_;
  }

  files::InputSource& input_;
  LineEndsSeen* lineEnds_ = nullptr;
  std::unique_ptr<char[]> buffer_;
  // Bit i % 64 of word i / 64 stands for byte i. Behind the words of the
  // bytes held lies one clear word.
  std::unique_ptr<std::uint64_t[]> crMarks_;   // the byte is a CR
  std::unique_ptr<std::uint64_t[]> oddMarks_;  // the byte is odd (see the top)
  std::unique_ptr<std::uint64_t[]> lfMarks_;   // the byte is an LF: for marking the odd ones
  std::size_t marked_ = 0;    // the bytes whose marks are up to date
  std::size_t end_ = 0;       // bytes held
  std::size_t scan_ = 0;      // the next byte not yet looked at
  bool ended_ = false;        // the input has no more bytes
  bool tooLong_ = false;      // the line being collected has grown too long
  std::size_t nextNul_;       // the first NUL found from where it was looked for, or end_
  std::size_t nextCr_;        // the same for CR
  std::size_t nextOdd_;       // the same for odd bytes

  bool inLine_ = false;       // a line is being collected
  Span line_;                 // its bytes so far, NULs squeezed out
  bool afterLineFeed_ = false;  // the last byte taken into it was an ordinary LF
  bool squeezed_ = false;       // a NUL was dropped from it

  Span current_;
  Span previous_;
  std::string_view verbatim_;
};

template <typename Sort, typename Copy>
void LineReader::ForEachLine(const ByteSet& sorted, Sort&& sort, Copy&& copy) {
  for (;;) {
    if (!inLine_ && !tooLong_ && scan_ < end_) TakePlainLines(sorted, sort, copy);
    // Any other line, byte rule by byte rule.
    if (!CollectLine()) return;
    sort(current(), previous());
    copy(current(), verbatim());
  }
}

// Takes the plain lines from scan_ on, up to the first line that is not
// plain or not held whole, in batches: TakePlainBatch finds the lines and
// notes those to sort, then they are sorted here. The lines in a row go to
// `copy` in one piece, which is cut only in front of a line that goes to
// `sort`, since sorting may write out the day copy, which must hold every
// line before that one then.
template <typename Sort, typename Copy>
void LineReader::TakePlainLines(const ByteSet& sorted, Sort& sort, Copy& copy) {
  PlainRun run = StartPlainRun();
  std::size_t copied = run.scan;  // the lines from here up to run.scan are not copied yet
  ToSort batch[kBatchRoom];
  do {
    const std::size_t count = TakePlainBatch(sorted, run, batch);
    for (std::size_t i = 0; i < count; ++i) {
      const ToSort& line = batch[i];
      if (line.start != copied) copy(std::string_view(), view(copied, line.start));
      copied = line.start;
      sort(view(line.start, line.cr),
           line.previousStart == kUnknown ? view(current_) : view(line.previousStart, line.start - 2));
    }
  } while (!run.ended);
  if (run.scan != copied) copy(std::string_view(), view(copied, run.scan));
  EndPlainRun(run);
}

}  // namespace kormel::log
