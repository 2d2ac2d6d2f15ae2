#include "log/line_ends.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/manual.h"

namespace kormel::log {
namespace {

TEST(LineEndsSeen, OnlyLineFeedsWithNoCrLfAnywhereInTheReads) {
  struct Case {
    std::vector<std::string> reads;  // the log's bytes, as the reads cut them
    bool onlyBareLineFeeds;
  } cases[] = {
      {{"a\nb\n"}, true},
      {{"a\n", "b\n", "c"}, true},
      {{"a\n\rb\r"}, true},             // LF CR is no CR LF
      {{"a\nb\n", "c\r\n"}, false},     // one CR LF far in is enough
      {{"a\r", "\nb\n"}, false},        // a CR LF cut between two reads
      {{"a\r", "", "\nb\n"}, false},    // nor by an empty read
      {{"a\r\nb\r\n"}, false},
      {{"a\rb\r"}, false},              // no LF at all
      {{"abc"}, false},
      {{}, false},
      {{std::string("a\0\nb", 4)}, true},
  };
  for (const Case& c : cases) {
    LineEndsSeen seen;
    std::string shown;
    for (const std::string& read : c.reads) {
      seen.Note(read);
      shown += "[" + read + "]";
    }
    EXPECT_EQ(seen.OnlyBareLineFeeds(), c.onlyBareLineFeeds) << shown;
  }
}

TEST(LineEndsSeen, TheHintNamesTheLogAndIsOneLine) {
  LineEndsSeen seen;
  seen.logName = "/srv/fido/ACTIVITY.LOG";
  EXPECT_EQ(LineEndHint(seen), "");
  seen.Note("one\ntwo\n");
  // Where the manual is differs between the systems.
  EXPECT_EQ(LineEndHint(seen),
            "kormel: /srv/fido/ACTIVITY.LOG has no CR LF line ends; kormel reads DOS text lines (" +
                std::string(platform::ManualFilesPart()) + ")\n");
}

}  // namespace
}  // namespace kormel::log
