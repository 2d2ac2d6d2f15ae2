#include "log/line_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/failure.h"
#include "text_input.h"

namespace kormel::log {
namespace {

using Lines = std::vector<std::string>;

// Small blocks put block ends inside CR LF, LF CR and NUL runs; the last
// size takes the whole input in one read.
constexpr std::size_t kBlockSizes[] = {1, 2, 3, 512, 1 << 20};

struct Reading {
  Lines lines;
  std::string dayCopy;  // as the splitter writes it from the reader's buffer
};

// Reads as the splitter does. Each line's previous line must be the one before,
// and the verbatim bytes gathered over one batch must still be intact when
// the batch ends, since the day copy is written from them only then.
Reading ReadAll(std::string_view text, std::size_t blockSize) {
  test_support::TextInput input(text, blockSize);
  LineReader reader(input);
  Reading out;
  while (reader.FillBuffer()) {
    std::vector<std::string_view> pieces;
    std::string expected;
    reader.ForEachLine([&](std::string_view current, std::string_view previous,
                           std::string_view verbatim) {
      const std::string line(current);
      EXPECT_EQ(previous, out.lines.empty() ? "" : out.lines.back());
      if (!verbatim.empty()) {
        EXPECT_EQ(verbatim, line + "\r\n");
      }
      pieces.push_back(verbatim);
      out.lines.push_back(line);
      expected += line + "\r\n";
    });
    std::string batch;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      batch += pieces[i].empty() ? out.lines[out.lines.size() - pieces.size() + i] + "\r\n"
                                 : std::string(pieces[i]);
    }
    EXPECT_EQ(batch, expected);
    out.dayCopy += batch;
  }
  return out;
}

struct Case {
  const char* name;
  std::string input;
  Lines lines;
};

std::string Bytes(std::initializer_list<char> bytes) { return std::string(bytes); }

const Case kCases[] = {
    {"empty log", "", {}},
    {"end-of-file mark first", "\x1a" "A\r\n", {}},
    {"last line without line end", "A\r\nB", {"A", "B"}},
    {"CR LF then CR LF", "A\r\n\r\n", {"A", ""}},
    {"CR alone ends a line", "A\rB\r\n", {"A", "B"}},
    {"bare LF is part of the line", "A\nB\n", {"A\nB\n"}},
    {"CR CR LF", "A\r\r\nB", {"A", "", "B"}},
    {"CR after a bare LF is kept", "A\n\rB\r\n", {"A\n\rB"}},
    {"only the first CR after a bare LF is kept", "A\n\r\rB", {"A\n\r", "B"}},
    {"LF after a line end, then CR", "A\r\n\n\r\n", {"A", "\n\r\n"}},
    {"NUL between LF and CR: the CR ends the line", Bytes({'A', '\n', '\0', '\r', 'B'}),
     {"A\n", "B"}},
    {"NUL between CR and LF: the LF starts the next line",
     Bytes({'A', '\r', '\0', '\n', 'B', '\r', '\n'}), {"A", "\nB"}},
    {"NUL runs are dropped", Bytes({'\0', 'A', 'B', '\0', '\0', '\0', '\0', 'C', '\0', '\r', '\n'}),
     {"ABC"}},
    {"a NUL after the last line end is one more line",
     Bytes({'A', '\r', '\n', '\0'}), {"A", ""}},
    {"NULs in front of CR LF", Bytes({'A', '\0', '\0', '\r', '\n', 'B', '\r', '\n'}), {"A", "B"}},
    {"one NUL right in front of CR LF", Bytes({'A', '\r', '\n', 'B', '\0', '\r', '\n'}), {"A", "B"}},
    {"end-of-file mark in the middle", "A\r\nB\x1a" "C\r\n", {"A", "B"}},
    {"lone CR as the last byte", "A\r", {"A"}},
    {"lone LF", "\n", {"\n"}},
    {"a long line stays whole", std::string(1000, 'x') + "\r\n", {std::string(1000, 'x')}},
    {"two longest lines in a row",
     std::string(kMaxLineLength, 'a') + "\r\n" + std::string(kMaxLineLength, 'b'),
     {std::string(kMaxLineLength, 'a'), std::string(kMaxLineLength, 'b')}},
    {"NULs do not count towards the length",
     std::string(kMaxLineLength, 'a') + std::string(100, '\0') + "\r\n",
     {std::string(kMaxLineLength, 'a')}},
};

TEST(LineReader, ReadsEveryCaseAtEveryBlockSize) {
  for (const Case& c : kCases) {
    std::string dayCopy;
    for (const std::string& line : c.lines) dayCopy += line + "\r\n";
    for (std::size_t blockSize : kBlockSizes) {
      SCOPED_TRACE(std::string(c.name) + ", blocks of " + std::to_string(blockSize));
      const Reading reading = ReadAll(c.input, blockSize);
      EXPECT_EQ(reading.lines, c.lines);
      EXPECT_EQ(reading.dayCopy, dayCopy);
    }
  }
}

TEST(LineReader, ALineOf32767BytesRaises5) {
  const std::string tooLong = "A\r\n" + std::string(kMaxLineLength + 1, 'x') + "\r\n";
  const std::string withCrAfterLf = std::string(kMaxLineLength - 1, 'x') + "\n\r\r\n";
  for (const std::string& text : {tooLong, withCrAfterLf}) {
    for (std::size_t blockSize : kBlockSizes) {
      SCOPED_TRACE("blocks of " + std::to_string(blockSize));
      test_support::TextInput input(text, blockSize);
      LineReader reader(input);
      try {
        while (reader.FillBuffer()) {
          reader.ForEachLine([](std::string_view current, std::string_view, std::string_view) {
            EXPECT_LE(current.size(), kMaxLineLength);
          });
        }
        ADD_FAILURE() << "no failure raised";
      } catch (const base::Failure& failure) {
        EXPECT_EQ(failure.number(), base::error::kIllegalFunctionCall);
      }
    }
  }
}

}  // namespace
}  // namespace kormel::log
