/*
 * Compares the items ReadItem returns with the ones expected from short configuration texts. The
 * input object keeps the reading position, so successive calls on the same one walk through the
 * file in order. Repeating the reads with several block sizes, on a fresh input each time, cuts
 * the text at other bytes while the expected items stay the same. Further tests look at where a
 * read leaves the position and at items longer than a block.
 */
#include "run/item_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/failure.h"
#include "text_input.h"

namespace kormel::run {
namespace {

using namespace std::string_literals;

struct ItemCase {
  const char* what;
  // Being a std::string, it keeps the NUL bytes of the case written with the s suffix; a char
  // pointer would end that text at the first NUL.
  std::string file;
  std::vector<std::string> items;  // read one after another
  bool endsAfter;                  // the next read raises 62
};

// Block sizes that cut the input everywhere, and the channel's usual one.
constexpr std::size_t kBlockSizes[] = {1, 2, 3, 7, 512};

// A \x escape takes all hex digits that follow, so the literals with cd after \x1a are split in
// two. In the NUL case the last NUL, though dropped, still begins an item: the reads give ab, cd
// and an empty item before the error.
const ItemCase kItemCases[] = {
    {"CR LF line ends, last line without one", "a\r\nb\r\nc", {"a", "b", "c"}, true},
    {"an empty line is an empty item", "a\r\n\r\nc\r\n", {"a", "", "c"}, true},
    {"a CR alone ends an item, the byte after it starts the next", "a\rb\r\n", {"a", "b"}, true},
    {"bare LF line ends run the items together", "a\nb\nc\n", {"abc"}, true},
    {"a CR right behind an LF is dropped too", "a\n\rb\r\nc", {"ab", "c"}, true},
    {"commas separate items on one line", "C:\\LOGS\\A,B.LOG\r\nY", {"C:\\LOGS\\A", "B.LOG", "Y"}, true},
    {"a leading comma gives an empty item", ",a", {"", "a"}, true},
    {"double quotes keep a comma", "\"C:\\LOGS\\A,B.LOG\"\r\nY", {"C:\\LOGS\\A,B.LOG", "Y"}, true},
    {"double quotes keep blanks at both ends", "\" Y \"\r\n", {" Y "}, true},
    {"without quotes leading blanks and tabs go", "  \t Y\r\n", {"Y"}, true},
    {"trailing blanks go, a trailing tab stays", "C:\\OUT\\   \r\nC:\\OUT\\\t\r\n", {"C:\\OUT\\", "C:\\OUT\\\t"}, true},
    {"blanks inside an unquoted item stay", "a  b  ,c", {"a  b", "c"}, true},
    {"text after a closing quote is the next item", "\"a\"  b,c", {"a", "b", "c"}, true},
    {"blanks then a comma after a closing quote", "\"a\"   ,b", {"a", "b"}, true},
    {"blanks then CR LF after a closing quote", "\"a\"   \r\nb", {"a", "b"}, true},
    {"a CR after a closing quote leaves a non-LF byte", "\"a\"\rb", {"a", "b"}, true},
    {"an LF after a closing quote starts the next item", "\"a\"\nb,c", {"a", "b", "c"}, true},
    {"a quoted item ends at the end of the file", "\"a\"", {"a"}, true},
    {"an empty quoted item", "\"\",x", {"", "x"}, true},
    {"CR and LF inside quotes are collected", "\"a\r\nb\nc\"", {"a\r\nb\nc"}, true},
    {"a quote that is never closed runs to the end", "\"abc,\r\ndef", {"abc,\r\ndef"}, true},
    {"NUL bytes are dropped, quoted or not", "a\0b,\"c\0d\"\r\n\0"s, {"ab", "cd", ""}, true},
    {"a quote after a tab opens a quoted text", "\t\"a b\"  x\r\nnext", {"a b", "next"}, true},
    {"a quote after a bare LF opens a quoted text", "\n\"q\"z", {"q"}, true},
    {"a quote after a tab without its closing quote", "\t\"a b  \r\n", {"a b  "}, true},
    {"a quote inside an unquoted item is an ordinary byte", "a\"b,c", {"a\"b", "c"}, true},
    {"the end-of-file mark ends the file", "a,b\x1a,c\r\nd", {"a", "b"}, true},
    {"the end-of-file mark ends an item in its middle", "ab\x1a" "cd", {"ab"}, true},
    {"the end-of-file mark ends a quoted item", "\"ab\x1a" "cd\"", {"ab"}, true},
    {"blanks only before the end of the file", "a,   ", {"a"}, true},
    {"a CR LF alone is one empty item", "\r\n", {""}, true},
    {"an empty file has no item", "", {}, true},
    {"a tab alone is an empty item, not the end", "\t", {""}, true},
};

TEST(ReadItem, FollowsEveryRuleOfTheFormat) {
  for (const ItemCase& c : kItemCases) {
    for (std::size_t block : kBlockSizes) {
      SCOPED_TRACE(std::string(c.what) + ", blocks of " + std::to_string(block));
      test_support::TextInput input(c.file, block);
      // A failure raised by one of these reads is not caught here; it ends the whole test, and the
      // cases behind it do not run.
      for (const std::string& want : c.items) EXPECT_EQ(ReadItem(input), want);
      if (c.endsAfter) {
        try {
          ReadItem(input);
          ADD_FAILURE() << "no error after the last item";
        } catch (const base::Failure& failure) {
          EXPECT_EQ(failure.number(), base::error::kInputPastEndOfFile);
        }
      }
    }
  }
}

TEST(ReadItem, NineLinesAreReadAndTheTenthIsLeftUntouched) {
  const std::string file = "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n";
  for (std::size_t block : kBlockSizes) {
    test_support::TextInput input(file, block);
    // These lines take three bytes each, so blocks of 2 part the first CR from its LF, while
    // blocks of 3 end exactly with a line.
    for (int n = 1; n <= 9; ++n) EXPECT_EQ(ReadItem(input), std::to_string(n));
    // This is the 1 of 10: the ninth read must have used its CR LF and nothing behind it.
    EXPECT_EQ(input.Peek(), '1') << "blocks of " << block;
    EXPECT_EQ(ReadItem(input), "10");
  }
}

TEST(ReadItem, ReadsLongItemsWhole) {
  const std::string path(300, 'p');
  const std::string huge(200000, 'h');
  // 303 bytes come before the first h, so with blocks of 512 both long items begin in the first
  // block and the quoted one runs on through some 390 more.
  const std::string file = path + "\r\n\"" + huge + "\"\r\nY";
  for (std::size_t block : kBlockSizes) {
    test_support::TextInput input(file, block);
    EXPECT_EQ(ReadItem(input), path);
    EXPECT_EQ(ReadItem(input), huge);
    EXPECT_EQ(ReadItem(input), "Y");
  }
}

}  // namespace
}  // namespace kormel::run
