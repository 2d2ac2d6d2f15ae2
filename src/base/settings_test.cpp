/*
 * Checks FirstLetterIs against a table of texts, including an empty one and ones that start with a
 * blank or a tab.
 */
#include "base/settings.h"

#include <gtest/gtest.h>

namespace kormel::base {
namespace {

TEST(FirstLetterIs, LooksAtTheFirstCharacterWithOnlyAToZFolded) {
  // The last three rows differ from their letter only by 0x20, as '{' does from '[', so folding by
  // that bit alone would wrongly match.
  const struct {
    const char* text;
    char letter;
    bool want;
  } cases[] = {
      {"yes", 'Y', true},  {"Y", 'Y', true},   {"y", 'Y', true},     {"Yes please", 'Y', true},
      {"", 'Y', false},    {"N", 'Y', false},  {"ja", 'Y', false},   {" Y", 'Y', false},
      {"\tY", 'Y', false}, {"zip", 'Z', true}, {"{x", '[', false},   {"`x", '@', false},
      {"\xff", '\xdf', false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FirstLetterIs(c.text, c.letter), c.want) << '"' << c.text << "\" and " << c.letter;
  }
}

}  // namespace
}  // namespace kormel::base
