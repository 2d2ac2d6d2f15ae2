// Reading the mailer log line by line.
//
// A CR ends a line, taking an LF right behind it along. Any other LF is an
// ordinary byte, and so is a CR right behind such an LF: a log with bare LF
// line ends is one long line. NUL bytes are dropped. The end of the input, or
// an end-of-file mark, ends the last line.
//
// A busy hub's log runs to hundreds of megabytes, so the reader keeps the
// input in one large buffer of its own and hands lines out as views into it.
// It marks the CRs of each read in one pass with vector instructions (and
// learns in the same pass whether a NUL is there at all), then goes from CR
// to CR; only a line with a NUL, a lone CR or a bare LF in it is collected
// byte rule by byte rule, its NUL bytes squeezed out in place. The buffer
// holds the current line and the previous one whole: before it reads on, it
// moves them to its front, so its size never grows with the log.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "files/input_source.h"

namespace kormel::log {

/// A line may hold at most this many bytes; one more raises 5.
inline constexpr std::size_t kMaxLineLength = 32766;

class LineReader {
 public:
  /// How much the reader asks of its input at a time.
  static constexpr std::size_t kReadSize = 1024 * 1024;

  /// Raises 14 when there is no memory for the buffer.
  explicit LineReader(files::InputSource& input);

  /// Makes room and reads on, after the lines given out so far have been
  /// dealt with: views of them are no longer valid, except that of the
  /// current line, which stays the previous line of the next one.
  /// Raises 5 when a line reaches 32,767 bytes. False when no input remains.
  bool FillBuffer();

  /// Takes every line that the buffer holds whole, and hands each to visit(current, previous, verbatim) (the values of the
  /// accessors below); returns when the buffer must be filled again.
  template <typename Visit>
  void ForEachLine(Visit&& visit);

  /// The line taken last, and the line before it. Both stay valid until the
  /// next call of ForEachLine or FillBuffer.
  std::string_view current() const { return view(current_); }
  std::string_view previous() const { return view(previous_); }

  /// The current line followed by its CR LF, as the buffer holds them, when
  /// it does; otherwise (a CR alone, no line end at all, or NUL bytes that
  /// were squeezed out in front of the line end) empty. Valid like current().
  /// Consecutive lines come out as consecutive bytes, so a copy of the log
  /// can be written from the buffer in large pieces.
  std::string_view verbatim() const { return verbatim_; }

 private:
  // Marks a search that must be made afresh.
  static constexpr std::size_t kUnknown = static_cast<std::size_t>(-1);

  struct Span {
    std::size_t start = 0;
    std::size_t size = 0;
  };

  std::string_view view(Span span) const { return {buffer_.get() + span.start, span.size}; }
  void AppendToLine(std::size_t from, std::size_t to);
  void EndLine(std::size_t lineEndSize);
  std::size_t Keep(Span& span, std::size_t to, std::size_t& firstMoved);
  bool CollectLine();
  void MarkCrs(std::size_t from);

  // The first `wanted` byte at or after `at`, or end_; `found` remembers it,
  // so that each stretch of the buffer is searched once.
  std::size_t Next(char wanted, std::size_t& found, std::size_t at) {
    if (found == kUnknown || found < at) {
      const void* hit = std::memchr(buffer_.get() + at, wanted, end_ - at);
      found = hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - buffer_.get()) : end_;
    }
    return found;
  }

  files::InputSource& input_;
  std::unique_ptr<char[]> buffer_;
  std::unique_ptr<std::uint64_t[]> crMarks_;  // bit i % 64 of word i / 64: byte i is a CR
  std::size_t marked_ = 0;    // the bytes whose marks are up to date
  std::size_t end_ = 0;       // bytes held
  std::size_t scan_ = 0;      // the next byte not yet looked at
  bool ended_ = false;        // the input has no more bytes
  bool tooLong_ = false;      // the line being collected has grown too long
  std::size_t nextNul_;       // the first NUL found from where it was looked for, or end_
  std::size_t nextCr_;        // the same for CR

  bool inLine_ = false;       // a line is being collected
  Span line_;                 // its bytes so far, NULs squeezed out
  bool afterLineFeed_ = false;  // the last byte taken into it was an ordinary LF

  Span current_;
  Span previous_;
  std::string_view verbatim_;
};

template <typename Visit>
void LineReader::ForEachLine(Visit&& visit) {
  const char* const bytes = buffer_.get();
  for (;;) {
    if (!inLine_ && !tooLong_ && scan_ < end_) {
      // Most lines hold no NUL and no LF in front of their CR, end in CR LF
      // and lie whole in the buffer: they are taken as they stand, going from
      // CR to CR over the marks. The state of this run is kept in locals, so
      // that it stays in registers whatever `visit` does.
      const std::size_t end = end_;
      const std::size_t nul = Next('\0', nextNul_, scan_);
      std::size_t scan = scan_;
      Span current = current_;
      Span previous = previous_;
      std::size_t base = scan / 64 * 64;
      std::uint64_t crs = crMarks_[scan / 64] & (~std::uint64_t{0} << (scan % 64));
      for (;;) {
        while (crs == 0 && base + 64 < end) {
          base += 64;
          crs = crMarks_[base / 64];
        }
        if (crs == 0) break;
        const std::size_t cr = base + static_cast<std::size_t>(std::countr_zero(crs));
        if (cr + 1 >= end || bytes[cr + 1] != '\n' || cr - scan > kMaxLineLength ||
            (cr != scan && bytes[cr - 1] == '\n') || cr > nul) {
          break;
        }
        crs &= crs - 1;
        previous = current;
        current = {scan, cr - scan};
        scan = cr + 2;
        visit(view(current), view(previous), std::string_view(bytes + current.start, current.size + 2));
      }
      if (scan != scan_) {
        verbatim_ = std::string_view(bytes + current.start, current.size + 2);
        scan_ = scan;
        current_ = current;
        previous_ = previous;
      }
    }
    // Any other line, byte rule by byte rule.
    if (!CollectLine()) return;
    visit(current(), previous(), verbatim());
  }
}

}  // namespace kormel::log
