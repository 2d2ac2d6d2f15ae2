// Fuzzes the pass over the mailer log: the line reader over input handed out
// in blocks of the size the first byte gives, every line handed to the
// sorting and in the splitter's batches, and the sorting of its lines.
// Both are checked against the tests' byte-by-byte reading of the rules
// (tests/model, which the end-to-end suites use too): the lines, the day copy
// (every line with CR LF), and what the fatal-error and transmission-history
// files get for either setting of the switches.
//
// Input: block size (0 for 512), flags, a length byte, then the log. Flag 1
// switches fatal errors on, flag 2 the transmission history; 4 with no
// higher flag (rare, for it is slow) repeats the log up to 32759 bytes plus
// the length byte's value modulo 16, so that the longest line and the one a
// byte too long are within easy reach; its blocks are 64 times as large.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "base/failure.h"
#include "files/input_source.h"
#include "log/line_reader.h"
#include "log/line_sorting.h"
#include "split_model.h"
#include "text_input.h"

namespace {

using kormel::log::kMaxLineLength;
using kormel::split_model::Outputs;
using kormel::split_model::Put;

[[noreturn]] void Finding(const char* what) {
  std::fprintf(stderr, "FINDING: %s\n", what);
  std::abort();
}

// The splitter's way: the sorting of each line, then the writes it asks for.
Outputs SortAsTheSplitter(const std::vector<std::string>& lines, bool fatal, bool history) {
  using kormel::log::HistoryText;
  Outputs out;
  std::string previous;
  for (const std::string& current : lines) {
    const kormel::log::LineSorting sorting = kormel::log::SortLine(current, previous, fatal, history);
    if (sorting.fatalError) Put(out.fatalErrors, current);
    if (sorting.separatorBefore) Put(out.history, kormel::log::kSeparatorLine);
    if (sorting.history != HistoryText::none) {
      Put(out.history, sorting.history == HistoryText::current ? current : previous);
    }
    if (sorting.separatorAfter) Put(out.history, kormel::log::kSeparatorLine);
    Put(out.dayCopy, current);
    previous = current;
  }
  return out;
}

// The splitter's pass: lines in batches from the reader's buffer, the day
// copy from its verbatim pieces, only the lines the table may sort sorted.
// `sharable` gets the day copy's first bytes as long as every piece came
// verbatim: those the day copy may take from the log's own blocks.
Outputs SplitInBatches(const std::string& log, std::size_t blockSize, bool fatal, bool history,
                       std::string& sharable) {
  using kormel::log::HistoryText;
  kormel::test_support::TextInput input(log, blockSize);
  kormel::log::LineReader reader(input);
  const kormel::log::LineSorter sorter(fatal, history);
  Outputs out;
  bool allVerbatim = true;
  while (reader.FillBuffer()) {
    reader.ForEachLine(
        sorter.sorted(),
        [&](std::string_view current, std::string_view previous) {
          const kormel::log::LineSorting& sorting = sorter.Sort(current, previous);
          if (sorting.fatalError) Put(out.fatalErrors, current);
          if (sorting.separatorBefore) Put(out.history, kormel::log::kSeparatorLine);
          if (sorting.history != HistoryText::none) {
            Put(out.history, sorting.history == HistoryText::current ? current : previous);
          }
          if (sorting.separatorAfter) Put(out.history, kormel::log::kSeparatorLine);
        },
        [&](std::string_view line, std::string_view verbatim) {
          if (verbatim.empty()) {
            allVerbatim = false;
            Put(out.dayCopy, line);
          } else {
            out.dayCopy.append(verbatim);
            if (allVerbatim) sharable.append(verbatim);
          }
        });
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  std::size_t blockSize = data[0] == 0 ? 512 : data[0];
  const bool fatal = data[1] & 1;
  const bool history = data[1] & 2;
  std::string log(reinterpret_cast<const char*>(data) + 3, size - 3);
  const bool longLog = (data[1] & 0xfc) == 0x04 && !log.empty();
  if (longLog) {
    const std::size_t length = 32759 + data[2] % 16;
    std::string repeated;
    repeated.reserve(length + log.size());
    while (repeated.size() < length) repeated += log;
    repeated.resize(length);
    log.swap(repeated);
    blockSize *= 64;  // small blocks over a long log take too long a run
  }

  kormel::test_support::TextInput input(log, blockSize);
  kormel::log::LineReader reader(input);
  std::vector<std::string> lines;
  bool raised = false;
  // Every line goes to sort when every first byte is sorted.
  kormel::log::ByteSet everyLine;
  everyLine.fill(true);
  try {
    while (reader.FillBuffer()) {
      reader.ForEachLine(
          everyLine,
          [&](std::string_view line, std::string_view) {
            if (line.find('\0') != std::string::npos) Finding("a line holds a NUL");
            if (line.find('\x1a') != std::string::npos) Finding("a line holds the end-of-file mark");
            if (line.size() > kMaxLineLength) Finding("a line longer than 32766 bytes");
            lines.emplace_back(line);
          },
          [](std::string_view, std::string_view) {});
    }
  } catch (const kormel::base::Failure& failure) {
    if (failure.number() != 5) Finding("the reader raised a number other than 5");
    raised = true;
  }

  const kormel::split_model::Lines expected = kormel::split_model::ReadLines(log);
  if (raised != expected.tooLong) Finding(raised ? "5 raised for a line that fits" : "a too long line passed");
  if (lines != expected.lines) Finding("the lines differ from the rules");
  if (raised) return 0;

  std::string dayCopy;
  for (const std::string& each : lines) Put(dayCopy, each);
  if (dayCopy != kormel::split_model::DayCopyOf(log)) Finding("the day copy differs from the log");

  std::string sharable;
  const Outputs batches = SplitInBatches(log, blockSize, fatal, history, sharable);
  if (batches.dayCopy != dayCopy) Finding("the day copy from the batches differs from the lines");
  if (log.compare(0, sharable.size(), sharable) != 0) {
    Finding("verbatim pieces from the start are not the log's own first bytes");
  }
  if (longLog) return 0;  // the sorting looks at first bytes, never at lengths

  const Outputs splitter = SortAsTheSplitter(lines, fatal, history);
  if (splitter.dayCopy != dayCopy) Finding("the splitter's day copy differs from the lines");
  const Outputs rules = kormel::split_model::SortByTheRules(lines, fatal, history);
  if (splitter.fatalErrors != rules.fatalErrors) Finding("FDFATAL.ERR differs from the rules");
  if (splitter.history != rules.history) Finding("FDTRANS differs from the rules");
  if (rules.dayCopy != dayCopy) Finding("the day copy differs from the rules");
  if (batches.fatalErrors != rules.fatalErrors) Finding("FDFATAL.ERR from the batches differs from the rules");
  if (batches.history != rules.history) Finding("FDTRANS from the batches differs from the rules");
  return 0;
}
