// The cases of the day-file rule's weighing, shared by kormel's day files
// and the stream form the archivers use, so that both are held to one table.
#pragma once

#include <random>
#include <string>
#include <vector>

namespace kormel::test_support {

/// Lines of random letters, the same for the same seed.
inline std::string RandomLines(unsigned seed, int count) {
  // The standard fixes mt19937's numbers, and plain remainders are used instead of a library
  // distribution, whose results may differ between implementations, so a seed gives the same text
  // everywhere.
  std::mt19937 random(seed);
  std::string text;
  for (int i = 0; i < count; ++i) {
    // 0 to 69 letters, so empty lines can occur too.
    const int length = static_cast<int>(random() % 70);
    for (int k = 0; k < length; ++k) text += static_cast<char>('a' + random() % 26);
    text += "\r\n";
  }
  return text;
}

/// Old content of the run's day, new content, and what the day file holds then.
struct DayContentCase {
  const char* what;
  std::string old, content, result;
};

// New content that begins with the old, less one final CR LF, replaces it; otherwise it goes
// behind the old, whose last line first gets a CR LF if it lacks one. The old content counts only
// up to its first 1Ah. So an old A CR with a new AB CR LF parts at the second byte and gives A CR,
// CR LF, AB CR LF, while a new A CR LF B CR LF still matches that CR and replaces it.
inline std::vector<DayContentCase> DayContentCases() {
  const std::string earlier = RandomLines(1, 3000);
  const std::string later = RandomLines(2, 3000);
  // Lines average 34.5 letters and a CR LF, so 3,000 of them come to about 109,500 bytes. The cut
  // at 60,000 lies inside them, and the new content agrees for a long stretch before it parts;
  // both are then kept whole.
  const std::string sameStart = earlier.substr(0, 60000) + later;
  return {
      {"an empty old content", "", "A\r\n", "A\r\n"},
      {"an empty old content, no new content", "", "", ""},
      {"the kept log read again, longer", "A\r\n", "A\r\nB\r\n", "A\r\nB\r\n"},
      {"the kept log read again, unchanged", "A\r\n", "A\r\n", "A\r\n"},
      {"a new log after a deleted one", "A\r\n", "B\r\n", "A\r\nB\r\n"},
      {"a mismatch in the first line", "ABC\r\nD\r\n", "ABX\r\nD\r\n", "ABC\r\nD\r\nABX\r\nD\r\n"},
      {"an old content without a last line end gets one", "A", "B\r\n", "A\r\nB\r\n"},
      {"a bare LF is no line end", "A\n", "B\r\n", "A\n\r\nB\r\n"},
      {"a line still being written, read again whole", "par\r\n", "partial\r\n", "partial\r\n"},
      {"its final CR LF does not count", "A\r\n", "A", "A"},
      {"nor its LF, when the CR was matched", "A\r\n", "A\rX\r\n", "A\rX\r\n"},
      {"only one final CR LF is not counted", "A\r\n\r\n", "A\r\nB\r\n", "A\r\nB\r\n"},
      {"a CR alone at the end counts", "A\r", "A\r\nB\r\n", "A\r\nB\r\n"},
      {"a CR alone at the end, then other text", "A\r", "AB\r\n", "A\r\r\nAB\r\n"},
      {"no new content keeps the old", "A\r\n", "", "A\r\n"},
      {"no new content after an unended line", "A", "", "A\r\n"},
      {"an old content of one empty line", "\r\n", "B\r\n", "B\r\n"},
      {"parting in the last line", "AB\r\nC\r\n", "AB\r\nD\r\n", "AB\r\nC\r\nAB\r\nD\r\n"},
      {"new content shorter than the old", "A\r\nB\r\n", "A\r\n", "A\r\nB\r\nA\r\n"},
      {"the old content ends at its 1Ah", "A\r\n\x1a" "B\r\n", "A\r\nC\r\n", "A\r\nC\r\n"},
      {"behind the 1Ah nothing is kept", "A\r\n\x1a" "B\r\n", "C\r\n", "A\r\nC\r\n"},
      {"a 1Ah first: no old content", "\x1a" "A\r\n", "B\r\n", "B\r\n"},
      {"a 1Ah in the new content is content", "A\r\n", "A\r\n\x1a" "B", "A\r\n\x1a" "B"},
      {"many blocks read again", earlier, earlier + later, earlier + later},
      {"many blocks, then new lines", earlier, later, earlier + later},
      {"parting after many blocks", earlier, sameStart, earlier + sameStart},
  };
}

}  // namespace kormel::test_support
