#include "platform/console.h"

namespace kormel::platform {
namespace {

// The text screen numbers its colours blue, green, red from the low bit up;
// ANSI numbers them red, green, blue. Swapping the red and blue bits turns
// light blue (9) into bright blue, not bright red.
int AnsiColourOf(int colour) { return (colour & 2) | ((colour & 1) << 2) | ((colour & 4) >> 2); }


// The ANSI foreground code of one of the sixteen colours.
std::string ColourCode(int colour) {
  const int sgr = (colour < 8 ? 30 : 90) + AnsiColourOf(colour & 7);
  return "\x1b[" + std::to_string(sgr) + "m";
}

}  // namespace

void Console::PrepareTerminal() {
  if (!sink_.IsTerminal()) return;
  std::string codes;
  if (!cursorHidden_) {
    codes += "\x1b[?25l";
    cursorHidden_ = true;
  }
  if (shownColour_ != colour_) {
    codes += ColourCode(colour_);
    shownColour_ = colour_;
  }
  if (!codes.empty()) sink_.Write(codes);
}

void Console::Emit(std::string_view bytes) {
  PrepareTerminal();
  sink_.Write(bytes);
}

namespace {

// A control character in a piece (a line feed in a quoted item, an escape in
// a rejected argument) would move the cursor behind the column model's back,
// break the CR LF line ends, or reach a terminal as a command of its own; it
// is shown as a question mark, one column wide like every other character.
// A tab stays as it is: it is an ordinary character of a command line.
char Shown(char c) {
  const unsigned char byte = static_cast<unsigned char>(c);
  return (byte < 0x20 && c != '\t') || byte == 0x7f ? '?' : c;
}

}  // namespace

void Console::Write(std::string_view piece) {
  if (column_ > 0 &&
      (piece.size() > static_cast<std::size_t>(kWidth - column_) || piece.size() >= kLongPiece)) {
    EndLine();
  }
  std::string out;
  out.reserve(piece.size() + 2 * (piece.size() / kWidth + 1));
  for (char c : piece) {
    if (column_ == kWidth) {
      out += "\r\n";
      column_ = 0;
    }
    out += Shown(c);
    ++column_;
  }
  if (!out.empty()) Emit(out);
}

void Console::EndLine() {
  Emit("\r\n");
  column_ = 0;
}

void Console::WriteLineRaw(std::string_view bytes) {
  if (bytes.empty()) return;
  Emit(bytes);
  const std::size_t lastEnd = bytes.rfind('\n');
  column_ = static_cast<int>(lastEnd == std::string_view::npos ? column_ + bytes.size()
                                                               : bytes.size() - lastEnd - 1);
  if (column_ > kWidth) column_ = kWidth;
}

void Console::ShowCursor() {
  if (!sink_.IsTerminal()) return;
  // The command writes in the colour now in force; what it leaves the
  // terminal in is unknown, so the next piece sets the colour again.
  std::string codes;
  if (shownColour_ != colour_) codes += ColourCode(colour_);
  codes += "\x1b[?25h";
  sink_.Write(codes);
  cursorHidden_ = false;
  shownColour_ = -1;
}

void Console::GiveBack() {
  if (!sink_.IsTerminal()) return;
  if (cursorHidden_ || shownColour_ >= 0) sink_.Write("\x1b[?25h\x1b[0m");
  cursorHidden_ = false;
  shownColour_ = -1;
}

}  // namespace kormel::platform
