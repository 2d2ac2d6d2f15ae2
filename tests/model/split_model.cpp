#include "split_model.h"

namespace kormel::split_model {

namespace {

// Everything from the first 1Ah on is never read.
std::size_t EndOf(std::string_view log) {
  const std::size_t mark = log.find('\x1a');
  return mark == std::string_view::npos ? log.size() : mark;
}

char FirstOf(const std::string& line) { return line.empty() ? '\0' : line[0]; }

}  // namespace

Lines ReadLines(std::string_view log) {
  Lines result;
  const std::size_t end = EndOf(log);
  std::size_t i = 0;
  while (i < end) {
    std::string line;
    // A CR ends the line, with the LF after it, unless the byte just taken
    // into the line was an LF; a NUL between them is not taken.
    bool afterLineFeed = false;
    for (; i < end; ++i) {
      const char c = log[i];
      if (c == '\r' && !afterLineFeed) {
        ++i;
        if (i < end && log[i] == '\n') ++i;
        break;
      }
      afterLineFeed = c == '\n';
      if (c == '\0') continue;
      line += c;
      if (line.size() > kLongestLine) {
        result.tooLong = true;
        return result;
      }
    }
    result.lines.push_back(line);
  }
  return result;
}

std::string DayCopyOf(std::string_view log) {
  std::string copy;
  const std::size_t end = EndOf(log);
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

void Put(std::string& file, std::string_view line) {
  file.append(line);
  file += "\r\n";
}

Outputs SortByTheRules(const std::vector<std::string>& lines, bool fatal, bool history) {
  Outputs out;
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const std::string& line = lines[n];
    const char first = FirstOf(line);
    // "!": a fatal error.
    if (first == '!' && fatal) Put(out.fatalErrors, line);
    // "*" and "%": a transfer line, as it is.
    if ((first == '*' || first == '%') && history) Put(out.history, line);
    // "~" after a "+" line: the "+" line, behind a separator.
    if (first == '~' && history && n > 0 && FirstOf(lines[n - 1]) == '+') {
      Put(out.history, " ");
      Put(out.history, lines[n - 1]);
    }
    // "$": the line, and a separator behind it.
    if (first == '$' && history) {
      Put(out.history, line);
      Put(out.history, " ");
    }
    // Every line goes to the day copy.
    Put(out.dayCopy, line);
  }
  return out;
}

}  // namespace kormel::split_model
