#include "platform/console.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace kormel::platform {
namespace {


TEST(ConsoleControlCharacters, ShowAsOneColumnQuestionMarks) {
  // A quoted configuration item may hold a line feed, an argument an escape.
  TextSink sink(false);
  Console console(sink);
  console.Write("Copying ");
  console.Write("C:\\A\nB\r\t\x1b[2J\x7f");
  EXPECT_EQ(sink.text, "Copying C:\\A?B?\t?[2J?");
  EXPECT_EQ(console.column(), 21);
}

TEST(ConsoleControlCharacters, TheMostNegativeNumberKeepsItsDigits) {
  EXPECT_EQ(NumberText(LONG_MIN), "-" + std::to_string(static_cast<unsigned long>(LONG_MIN)) + " ");
  EXPECT_EQ(NumberText(-5), "-5 ");
  EXPECT_EQ(NumberText(53), " 53 ");
}

}  // namespace
}  // namespace kormel::platform
