// Reading the mailer log line by line.
//
// A CR ends a line, taking an LF right behind it along. Any other LF is an
// ordinary byte, and so is a CR right behind such an LF: a log with bare LF
// line ends is one long line. NUL bytes are dropped. The end of the input, or
// an end-of-file mark, ends the last line.
//
// A busy hub's log runs to hundreds of megabytes, so the reader keeps the
// input in one large buffer of its own and hands lines out as views into it,
// finding CR and NUL with memchr rather than byte by byte. NUL bytes are
// squeezed out in place. The buffer holds the current line and the previous
// one whole: before it reads on, it moves them to its front, so its size
// never grows with the log.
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
  static constexpr std::size_t kReadSize = 256 * 1024;

  /// Raises 14 when there is no memory for the buffer.
  explicit LineReader(files::InputSource& input);

  /// Makes room and reads on, after the lines that NextLine gave out have
  /// been dealt with: views of them are no longer valid, except that of the
  /// current line, which stays the previous line for the next NextLine.
  /// Raises 5 when a line reaches 32,767 bytes. False when no input remains.
  bool FillBuffer();

  /// Takes the next line that the buffer holds whole; false when the buffer
  /// must be filled first (or no input remains).
  bool NextLine() {
    if (!inLine_ && !tooLong_ && scan_ < end_) {
      // Most lines hold no NUL and no LF in front of their CR, end in CR LF
      // and lie whole in the buffer: they are taken as they stand.
      const std::size_t cr = NextMarkedCr(scan_);
      if (cr + 1 < end_ && buffer_[cr + 1] == '\n' && cr - scan_ <= kMaxLineLength &&
          (cr == scan_ || buffer_[cr - 1] != '\n') && Next('\0', nextNul_, scan_) > cr) {
        previous_ = current_;
        current_ = {scan_, cr - scan_};
        verbatim_ = std::string_view(buffer_.get() + scan_, cr - scan_ + 2);
        scan_ = cr + 2;
        return true;
      }
    }
    return CollectLine();
  }

  /// The line NextLine took last, and the line before it. Both stay valid
  /// until the next call of NextLine or FillBuffer.
  std::string_view current() const { return view(current_); }
  std::string_view previous() const { return view(previous_); }

  /// The current line followed by its CR LF, as the buffer holds them, when
  /// it does; otherwise (a CR alone, no line end at all, or NUL bytes that
  /// were squeezed out in front of the line end) empty. Valid like current().
  /// Consecutive lines come out as consecutive bytes, so a copy of the log
  /// can be written from the buffer in large pieces.
  std::string_view verbatim() const { return verbatim_; }

  /// True while input remains.
  bool HasInput();

  /// Reads the next line into `line`, which it replaces. Call only while
  /// HasInput is true.
  void ReadLine(std::string& line);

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
  // The first CR at or after `at`, or end_, from the marks of the buffer's
  // CRs; most lines end within the two words of marks looked at first.
  std::size_t NextMarkedCr(std::size_t at) const {
    const std::size_t word = at / 64;
    const std::uint64_t first = crMarks_[word] & (~std::uint64_t{0} << (at % 64));
    const std::uint64_t second = crMarks_[word + 1];
    if ((first | second) == 0) return FarCr(word + 2);
    const int bit = std::countr_zero(first);
    return word * 64 + static_cast<std::size_t>(bit + (bit == 64 ? std::countr_zero(second) : 0));
  }
  std::size_t FarCr(std::size_t word) const;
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

}  // namespace kormel::log
