#include "platform/console.h"

#include <gtest/gtest.h>

#include <string>

#include "text_sink.h"

namespace kormel::platform {
namespace {

using test_support::TextSink;

TEST(ConsoleControlCharacters, ShowAsOneColumnQuestionMarks) {
  // A quoted configuration item may hold a line feed, an argument an escape.
  TextSink sink(false);
  Console console(sink);
  console.Write("Copying ");
  console.Write("C:\\A\nB\r\t\x1b[2J\x7f");
  EXPECT_EQ(sink.text, "Copying C:\\A?B?\t?[2J?");
  EXPECT_EQ(console.column(), 21);
}

}  // namespace
}  // namespace kormel::platform
