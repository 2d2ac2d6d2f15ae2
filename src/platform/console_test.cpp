/*
 * Drives a Console against a TextSink and compares the exact bytes that arrive, line ends and
 * escape codes included. The flag given to the sink decides which half of the console is
 * exercised: with false only the column rules show in the text, with true the colour and cursor
 * codes come too. Column, colour and cursor state carry over from one call to the next, so the
 * order of calls within a test is part of what it checks.
 */
#include "platform/console.h"

#include <gtest/gtest.h>

#include <string>

#include "text_sink.h"

namespace kormel::platform {
namespace {

using test_support::TextSink;


// The console is new at each call, so no case inherits a column from another. A startColumn above
// 80 would wrap and leave the cursor elsewhere.
std::string Written(std::initializer_list<std::string> pieces, int startColumn = 0) {
  TextSink sink(false);
  Console console(sink);
  if (startColumn > 0) console.Write(std::string(startColumn, 'x'));
  // Drops only the recorded filler; the console still counts its column from it.
  sink.text.clear();
  for (const std::string& piece : pieces) console.Write(piece);
  return sink.text;
}

std::string Fill(std::size_t n, char c = 'p') { return std::string(n, c); }

// At column 70 the room is 10, so 10 characters stay and 11 move on. A wrap waits for the next
// character, so a line filled to column 80 has no CR LF yet.
TEST(Console, KeepsTheEightyColumnModel) {
  const struct {
    const char* what;
    int startColumn;
    std::initializer_list<std::string> pieces;
    std::string want;
  } cases[] = {
      {"pieces that fit share the line", 0, {"Copying ", "A", " to "}, "Copying A to "},
      {"a piece that fills the line exactly stays", 70, {Fill(10)}, Fill(10)},
      {"a piece one longer than the room starts a new line", 70, {Fill(11)}, "\r\n" + Fill(11)},
      {"nothing more fits behind column 80", 80, {"a"}, "\r\na"},
      {"an empty piece behind column 80 writes nothing", 80, {""}, ""},
      {"a long piece at column 1 wraps at column 80", 0, {Fill(100)}, Fill(80) + "\r\n" + Fill(20)},
      {"a long piece behind text starts a new line and wraps", 5, {Fill(170)},
       "\r\n" + Fill(80) + "\r\n" + Fill(80) + "\r\n" + Fill(10)},
      {"a piece of 256 at column 1 gets no line end first", 0, {Fill(256)},
       Fill(80) + "\r\n" + Fill(80) + "\r\n" + Fill(80) + "\r\n" + Fill(16)},
      {"a piece of 256 behind one character gets one", 1, {Fill(256)},
       "\r\n" + Fill(80) + "\r\n" + Fill(80) + "\r\n" + Fill(80) + "\r\n" + Fill(16)},
      {"a wrapped piece leaves the cursor behind its tail", 0, {Fill(90), Fill(70)}, Fill(80) + "\r\n" + Fill(10) + Fill(70)},
      {"and the next piece that does not fit moves on", 0, {Fill(90), Fill(71)},
       Fill(80) + "\r\n" + Fill(10) + "\r\n" + Fill(71)},
  };
  for (const auto& c : cases) EXPECT_EQ(Written(c.pieces, c.startColumn), c.want) << c.what;
}

TEST(Console, EndsLinesWithCrLfAndKeepsTheBlanksOfAPiece) {
  TextSink sink(false);
  Console console(sink);
  console.Write("Error number -");
  console.Write(" 53 ");
  console.EndLine();
  console.EndLine();
  console.Write("-5 ");
  console.Write(" 0 ");
  EXPECT_EQ(sink.text, "Error number - 53 \r\n\r\n-5  0 ");
  EXPECT_EQ(console.column(), 6);
}

// The 100 characters pass unwrapped, and the final line feed puts the column at 0. "Hit" has no
// line feed and adds 3, which leaves room for 77, so the piece of 78 starts a new line.
TEST(Console, RawBytesMoveTheCursorWithoutTheModel) {
  TextSink sink(false);
  Console console(sink);
  console.Write("abc");
  console.WriteLineRaw("\r\n" + Fill(100) + "\r\n");
  EXPECT_EQ(console.column(), 0);
  console.WriteLineRaw("Hit");
  EXPECT_EQ(console.column(), 3);
  console.Write(Fill(78));
  EXPECT_EQ(sink.text, "abc\r\n" + Fill(100) + "\r\nHit\r\n" + Fill(78));
}

TEST(Console, WritesNoEscapeCodeWhenNotATerminal) {
  TextSink sink(false);
  Console console(sink);
  console.Write("title");
  console.SetColour(Console::kLightBlue);
  console.EndLine();
  console.SetColour(Console::kBrightWhite);
  console.Write("Working...");
  console.ShowCursor();
  console.Write("Done!");
  console.GiveBack();
  EXPECT_EQ(sink.text, "title\r\nWorking...Done!");
}

// SetColour only stores the colour; a code goes out with the next bytes, and only if the colour
// differs from the one last sent. Hence grey set again and blue set twice add nothing.
TEST(Console, ColoursAndHidesTheCursorOnATerminal) {
  TextSink sink(true);
  Console console(sink);
  console.Write("title");
  console.SetColour(Console::kLightGrey);
  console.EndLine();
  console.SetColour(Console::kLightBlue);
  console.SetColour(Console::kLightBlue);
  console.Write("summary");
  console.EndLine();
  console.SetColour(Console::kBrightWhite);
  console.Write("Working...");
  console.ShowCursor();
  console.Write("Done!");
  console.GiveBack();
  EXPECT_EQ(sink.text,
            "\x1b[?25l\x1b[37mtitle\r\n"
            "\x1b[94msummary\r\n"
            "\x1b[97mWorking...\x1b[?25h"
            // a command may have changed the colour, so it is set again after one
            "\x1b[?25l\x1b[97mDone!\x1b[?25h\x1b[0m");
}

TEST(Console, MapsTheSixteenColoursOntoAnsiForegrounds) {
  // black, blue, green, cyan, red, magenta, brown, light grey; then the bright ones
  const int kSgr[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};
  // A new console each round has sent no colour yet, so even the default light grey gets its code.
  // Colour 9, for example, is 90 plus 1 with red and blue swapped, 4, giving 94.
  for (int colour = 0; colour < 16; ++colour) {
    TextSink sink(true);
    Console console(sink);
    console.SetColour(colour);
    console.Write("x");
    EXPECT_EQ(sink.text, "\x1b[?25l\x1b[" + std::to_string(kSgr[colour]) + "mx") << colour;
  }
}

// An empty piece never reaches the sink, so the cursor was not hidden and no colour was sent, and
// GiveBack has nothing to undo.
TEST(Console, GivesNothingBackWhenItWroteNothing) {
  TextSink sink(true);
  Console console(sink);
  console.SetColour(Console::kBrightWhite);
  console.Write("");
  console.GiveBack();
  EXPECT_EQ(sink.text, "");
}

}  // namespace
}  // namespace kormel::platform
