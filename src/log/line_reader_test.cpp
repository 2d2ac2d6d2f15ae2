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

// A call of sort: the lines given, and how much of the day copy had been
// copied by then.
struct Sorted {
  std::string current, previous;
  std::size_t copied;
};

struct Reading {
  std::vector<Sorted> sorted;
  std::string dayCopy;  // as the splitter writes it from the reader's buffer
  // The verbatim pieces up to the first line given apart, which the day copy
  // takes from the log's own blocks where it can: they must be the input's
  // own first bytes.
  std::string sharable;
};

// Reads as the splitter does, sorting the lines whose first bytes are in
// `sorted`. The verbatim bytes copied over one batch must still be intact
// when the batch ends, since the day copy is written from them only then.
Reading ReadAll(std::string_view text, std::size_t blockSize, const ByteSet& sorted) {
  test_support::TextInput input(text, blockSize);
  LineReader reader(input);
  Reading out;
  bool allVerbatim = true;
  while (reader.FillBuffer()) {
    std::vector<std::pair<std::string_view, std::string>> pieces;  // verbatim, or a line apart
    std::string batch;
    reader.ForEachLine(
        sorted,
        [&](std::string_view current, std::string_view previous) {
          out.sorted.push_back({std::string(current), std::string(previous), out.dayCopy.size() + batch.size()});
        },
        [&](std::string_view line, std::string_view verbatim) {
          pieces.emplace_back(verbatim, verbatim.empty() ? std::string(line) + "\r\n" : std::string());
          batch += verbatim.empty() ? pieces.back().second : std::string(verbatim);
          allVerbatim = allVerbatim && !verbatim.empty();
          if (allVerbatim) out.sharable += verbatim;
        });
    std::string again;
    for (const auto& [verbatim, apart] : pieces) again += verbatim.empty() ? apart : std::string(verbatim);
    EXPECT_EQ(again, batch);
    out.dayCopy += batch;
  }
  return out;
}

// Checks the calls of sort against the lines: each is for the line that the
// day copy had reached, with the line before it as the previous line, and
// every line whose first byte is in `sorted` has its call.
void ExpectSorting(const Reading& reading, const Lines& lines, const ByteSet& sorted) {
  std::size_t next = 0;
  std::size_t copied = 0;
  const auto firstOf = [](const std::string& line) {
    return static_cast<unsigned char>(line.empty() ? '\r' : line[0]);
  };
  for (const Sorted& call : reading.sorted) {
    while (next < lines.size() && copied < call.copied) {
      EXPECT_FALSE(sorted[firstOf(lines[next])]) << "line " << next << " was not sorted";
      copied += lines[next++].size() + 2;
    }
    ASSERT_EQ(copied, call.copied) << "a call of sort between lines";
    ASSERT_LT(next, lines.size()) << "a call of sort after the last line";
    EXPECT_EQ(call.current, lines[next]);
    EXPECT_EQ(call.previous, next == 0 ? "" : lines[next - 1]);
    copied += lines[next++].size() + 2;
  }
  for (; next < lines.size(); ++next) EXPECT_FALSE(sorted[firstOf(lines[next])]) << "line " << next << " was not sorted";
}

ByteSet AllBytes() {
  ByteSet all;
  all.fill(true);
  return all;
}

// Every byte, none, and the first bytes "A" and the empty line.
const ByteSet kSortedSets[] = {AllBytes(), ByteSet{}, [] {
                                 ByteSet some{};
                                 some['A'] = some['\r'] = true;
                                 return some;
                               }()};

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
      for (const ByteSet& sorted : kSortedSets) {
        const Reading reading = ReadAll(c.input, blockSize, sorted);
        EXPECT_EQ(reading.dayCopy, dayCopy);
        EXPECT_EQ(reading.sharable, c.input.substr(0, reading.sharable.size()));
        ExpectSorting(reading, c.lines, sorted);
      }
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
          reader.ForEachLine(
              AllBytes(),
              [](std::string_view current, std::string_view) { EXPECT_LE(current.size(), kMaxLineLength); },
              [](std::string_view, std::string_view) {});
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
