// Fuzzes the pass over the mailer log: the line reader over input handed out
// in blocks of the size the first byte gives, every line handed to the
// sorting and in the splitter's batches, and the sorting of its lines.
// Both are checked against plain byte-by-byte readings of the rules: the
// lines, the day copy (every line with CR LF), and what the fatal-error and
// transmission-history files get for either setting of the switches.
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
#include "text_input.h"

namespace {

using kormel::log::kMaxLineLength;

[[noreturn]] void Finding(const char* what) {
  std::fprintf(stderr, "FINDING: %s\n", what);
  std::abort();
}

// The lines of the log as the rules read them; `tooLong` when a line
// reaches 32767 bytes, which stops the reading there.
struct ReferenceLines {
  std::vector<std::string> lines;
  bool tooLong = false;
};

ReferenceLines ReadLines(std::string_view log) {
  ReferenceLines result;
  std::size_t end = log.find('\x1a');
  if (end == std::string_view::npos) end = log.size();
  std::size_t i = 0;
  while (i < end) {
    std::string line;
    char last = 0;  // the byte before, collected or dropped
    bool taken = false;
    for (; i < end; ++i) {
      const char c = log[i];
      if (c == '\r' && !(taken && last == '\n')) {
        ++i;
        if (i < end && log[i] == '\n') ++i;
        break;
      }
      if (c == '\0') {
        last = c;
        taken = false;
        continue;
      }
      line += c;
      if (line.size() > kMaxLineLength) {
        result.tooLong = true;
        return result;
      }
      last = c;
      taken = true;
    }
    result.lines.push_back(line);
  }
  return result;
}

// The day copy made straight from the log's bytes: NULs dropped, every line
// end a CR LF, and one after the last line when bytes came after the last
// line end.
std::string DayCopyOf(std::string_view log) {
  std::string copy;
  std::size_t end = log.find('\x1a');
  if (end == std::string_view::npos) end = log.size();
  bool pending = false;  // bytes were read since the last line end
  bool afterLineFeed = false;
  for (std::size_t i = 0; i < end; ++i) {
    const char c = log[i];
    pending = true;
    if (c == '\0') {
      afterLineFeed = false;
    } else if (c == '\r' && !afterLineFeed) {
      copy += "\r\n";
      if (i + 1 < end && log[i + 1] == '\n') ++i;
      pending = false;
    } else {
      copy += c;
      afterLineFeed = c == '\n';
    }
  }
  if (pending) copy += "\r\n";
  return copy;
}

struct Outputs {
  std::string dayCopy, fatalErrors, history;
};

void Put(std::string& file, std::string_view line) {
  file.append(line);
  file += "\r\n";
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

char FirstOf(const std::string& line) { return line.empty() ? '\0' : line[0]; }

// Rules a to f, line by line over the whole list.
Outputs SortByTheRules(const std::vector<std::string>& lines, bool fatal, bool history) {
  Outputs out;
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const std::string& line = lines[n];
    const char first = FirstOf(line);
    if (first == '!' && fatal) Put(out.fatalErrors, line);                  // a
    if (first == '*' && history) Put(out.history, line);                    // b
    if (first == '~' && history && n > 0 && FirstOf(lines[n - 1]) == '+') {  // c
      Put(out.history, " ");
      Put(out.history, lines[n - 1]);
    }
    if (first == '$' && history) {  // d
      Put(out.history, line);
      Put(out.history, " ");
    }
    if (first == '%' && history) Put(out.history, line);  // e
    Put(out.dayCopy, line);                               // f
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

  const ReferenceLines expected = ReadLines(log);
  if (raised != expected.tooLong) Finding(raised ? "5 raised for a line that fits" : "a too long line passed");
  if (lines != expected.lines) Finding("the lines differ from the rules");
  if (raised) return 0;

  std::string dayCopy;
  for (const std::string& each : lines) Put(dayCopy, each);
  if (dayCopy != DayCopyOf(log)) Finding("the day copy differs from the log");

  std::string sharable;
  const Outputs batches = SplitInBatches(log, blockSize, fatal, history, sharable);
  if (batches.dayCopy != dayCopy) Finding("the day copy from the batches differs from the lines");
  if (log.compare(0, sharable.size(), sharable) != 0) {
    Finding("verbatim pieces from the start are not the log's own first bytes");
  }
  if (longLog) return 0;  // the sorting looks at first bytes, never at lengths

  const Outputs splitter = SortAsTheSplitter(lines, fatal, history);
  if (splitter.dayCopy != dayCopy) Finding("the splitter's day copy differs from the lines");
  const Outputs rules = SortByTheRules(lines, fatal, history);
  if (splitter.fatalErrors != rules.fatalErrors) Finding("FDFATAL.ERR differs from the rules");
  if (splitter.history != rules.history) Finding("FDTRANS differs from the rules");
  if (rules.dayCopy != dayCopy) Finding("the day copy differs from the rules");
  if (batches.fatalErrors != rules.fatalErrors) Finding("FDFATAL.ERR from the batches differs from the rules");
  if (batches.history != rules.history) Finding("FDTRANS from the batches differs from the rules");
  return 0;
}
