/*
 * Completes names against a fixed current directory and compares the outcome with a table of
 * expected ones. The helper reduces a call to one string, the upper-cased key or "error N", so
 * that success and refusal go through the same comparison. The tables cover full paths, refused
 * names, wildcards and length; the last test calls CompleteName itself, since the helper drops the
 * components.
 */
#include "files/file_names.h"

#include <gtest/gtest.h>

#include "base/failure.h"
#include "base/text.h"
#include "platform/host_shape.h"

namespace kormel::files {
namespace {

// The completed key, or "error N".
std::string Completed(std::string_view name, Wildcards wildcards = Wildcards::refused,
                      const std::string& cwd = "/srv/fido") {
  // The directory is always passed in, so no result depends on where the test happens to run.
  try {
    return CompleteName(name, wildcards, cwd).key;
  } catch (const base::Failure& failure) {
    return "error " + std::to_string(failure.number());
  }
}

// "LOGS\.\..\x" loses the dot, then ".." takes LOGS away, which leaves X below the current
// directory. "..\..\x" climbs from \srv\fido exactly to the root. The byte \xe4 stays as it is
// while the letters around it are folded.
TEST(CompleteName, MakesEveryNameAFullUpperCasePath) {
  const struct {
    std::string name;
    std::string want;
  } cases[] = {
      {"kormel.cfg", "C:\\SRV\\FIDO\\KORMEL.CFG"},
      {"C:kormel.cfg", "C:\\SRV\\FIDO\\KORMEL.CFG"},
      {"c:\\logs\\fdlog.045", "C:\\LOGS\\FDLOG.045"},
      {"C:/LOGS/FDLOG.045", "C:\\LOGS\\FDLOG.045"},
      {"/srv\\fido//LOGS/", "C:\\SRV\\FIDO\\LOGS"},
      {"LOGS\\.\\..\\x", "C:\\SRV\\FIDO\\X"},
      {"..\\..\\x", "C:\\X"},
      {"\\", "C:\\"},
      {"C:\\", "C:\\"},
      {"\xe4.log", "C:\\SRV\\FIDO\\\xe4.LOG"},
      // names are used as they stand: long components, dots and all
      {"\\srv\\LOGSFDLOG.123", "C:\\SRV\\LOGSFDLOG.123"},
      {"kormel..cfg", "C:\\SRV\\FIDO\\KORMEL..CFG"},
      {".hidden", "C:\\SRV\\FIDO\\.HIDDEN"},
      {"a name with blanks", "C:\\SRV\\FIDO\\A NAME WITH BLANKS"},
      {"kormel\xff.cfg", "C:\\SRV\\FIDO\\KORMEL\xff.CFG"},
  };
  for (const auto& c : cases) EXPECT_EQ(Completed(c.name), c.want) << c.name;
  // A device of the design's is named with a colon; the host may have
  // devices of its own names, which it would open whatever the directory.
  for (const char* name : {"LPT1", "nul.log", "aux.txt"}) {
    // The expected answer is asked of the platform, so the same table holds on a host that
    // reserves these names and on one that does not.
    EXPECT_EQ(Completed(name), platform::IsDeviceName(name)
                                   ? std::string("error 68")
                                   : "C:\\SRV\\FIDO\\" + base::UpperCase(name))
        << name;
  }
}

TEST(CompleteName, RefusesNamesThatBreakTheRules) {
  const struct {
    std::string name;
    int number;
  } cases[] = {
      {"", 52},
      {"LPT1:X", 68}, {"lpt1:", 68}, {"KYBD:", 68}, {"scrn:x", 68}, {"CONS:", 68}, {"COM1:", 68},
      {"com2:a", 68}, {"LPT2:", 68}, {"LPT3:", 68}, {"PIPE:", 68}, {"D:\\LOGS\\X", 68}, {"a:x", 68},
      {"LPT4:X", 64}, {"A\"B", 64}, {"a+b", 64}, {"a,b", 64}, {"a;b", 64}, {"a<b", 64}, {"a=b", 64},
      {"a>b", 64}, {"a[b", 64}, {"a]b", 64}, {"a|b", 64}, {"ab:c", 64}, {"C:a:b", 64}, {"a\tb", 64},
      {"a\x1f", 64}, {"a\rb", 64}, {"*.cfg", 64}, {"kormel?.cfg", 64}, {"\\..", 64},
      {"..\\..\\..\\x", 64}, {"\\" + std::string(126, 'n'), 0}, {"\\" + std::string(127, 'n'), 64},
  };
  for (const auto& c : cases) {
    const std::string got = Completed(c.name);
    // Number 0 marks a name that must be accepted: "C:\" and 126 letters make 129 characters, the
    // longest allowed, while 127 letters make 130 and raise 64.
    if (c.number == 0) {
      EXPECT_EQ(got.rfind("error", 0), std::string::npos) << c.name << ": " << got;
    } else {
      EXPECT_EQ(got, "error " + std::to_string(c.number)) << c.name;
    }
  }
}

// Allowing wildcards lifts the ban on * and ? alone, so the bar in "a|*" is still refused.
TEST(CompleteName, AcceptsWildcardsOnlyWhenAllowed) {
  EXPECT_EQ(Completed("LOGS/fd*.0?5", Wildcards::allowed), "C:\\SRV\\FIDO\\LOGS\\FD*.0?5");
  EXPECT_EQ(Completed("LOGS/fd*.0?5", Wildcards::refused), "error 64");
  EXPECT_EQ(Completed("a|*", Wildcards::allowed), "error 64");
}

TEST(CompleteName, CountsTheCurrentDirectoryInTheLength) {
  // The key is "C:\" (3), 120 letters, a backslash and the name: 5 letters give 129, 6 give 130. A
  // name that starts at the root leaves the directory out of the count.
  const std::string deep = "/" + std::string(120, 'd');
  EXPECT_EQ(Completed("abcde", Wildcards::refused, deep).size(), 129u);
  EXPECT_EQ(Completed("abcdef", Wildcards::refused, deep), "error 64");
  EXPECT_EQ(Completed("\\abcdef", Wildcards::refused, deep), "C:\\ABCDEF");
}

TEST(CompleteName, KeepsTheComponentsInTheCaseWritten) {
  // The ".." removes the first "Logs", so the spelling kept is that of the second, "LOGS".
  const CompletedName name = CompleteName("Logs\\..\\LOGS/fdLog.076", Wildcards::refused, "/Srv/fido");
  EXPECT_EQ(name.key, "C:\\SRV\\FIDO\\LOGS\\FDLOG.076");
  EXPECT_EQ(name.components, (std::vector<std::string>{"Srv", "fido", "LOGS", "fdLog.076"}));
}

}  // namespace
}  // namespace kormel::files
