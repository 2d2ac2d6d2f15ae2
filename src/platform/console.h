// The screen: pieces of text in sixteen colours on 80-column lines.
//
// The console keeps the DOS screen's column model for a terminal and for a file
// alike: a piece that does not fit in the rest of the line starts a new line,
// and a character that would pass column 80 goes to the next one. Every line
// ends with CR LF; a control character inside a piece is shown as "?".
// Colours, and the hidden cursor, exist only on a terminal.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kormel::platform {

/// Where the console's bytes go.
class ConsoleSink {
 public:
  virtual ~ConsoleSink() = default;
  virtual void Write(std::string_view bytes) = 0;
  /// True when the bytes reach a terminal, which understands escape codes.
  virtual bool IsTerminal() const = 0;
};

class Console {
 public:
  static constexpr int kWidth = 80;
  /// A piece this long always starts on a fresh line.
  static constexpr std::size_t kLongPiece = 256;
  static constexpr int kLightGrey = 7;
  static constexpr int kLightBlue = 9;
  static constexpr int kBrightWhite = 15;

  explicit Console(ConsoleSink& sink) : sink_(sink) {}

  /// Sets the foreground colour (0 to 15) of the text that follows.
  void SetColour(int colour) { colour_ = colour; }
  /// Writes one piece under the column rules; control characters show as "?".
  void Write(std::string_view piece);
  /// Ends the current line.
  void EndLine();
  /// Writes bytes outside the column model (the fatal report is one line
  /// however long); the cursor is at column 1 after a final line end.
  void WriteLineRaw(std::string_view bytes);
  /// Shows the cursor, for a command that runs in between, with the current
  /// colour set for the command's output; the next write hides the cursor
  /// and sets the colour again.
  void ShowCursor();
  /// Shows the cursor and resets the attributes, at the end of the run, so
  /// that the shell comes back in the user's own colours.
  void GiveBack();
  /// Column of the cursor, 0 for the first.
  int column() const { return column_; }

 private:
  void Emit(std::string_view bytes);
  void PrepareTerminal();

  ConsoleSink& sink_;
  int column_ = 0;
  int colour_ = kLightGrey;
  int shownColour_ = -1;  // colour last sent to the terminal; -1: the terminal's own
  bool cursorHidden_ = false;
};

}  // namespace kormel::platform
