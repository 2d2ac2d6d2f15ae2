/*
 * Checks the wording of failure reports, from the text of a bare error number up to the complete
 * "kormel: ..." line. Failures are either built directly or thrown by RaiseError and caught again,
 * and FailureLine then turns number and description into the text compared. In the last test
 * FailureSubject objects stand on the stack around the raises, so each expected line depends on
 * which of them is alive at that point.
 */
#include "base/failure.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace kormel::base {
namespace {

TEST(ErrorText, NamesKnownNumbersAndCallsOthersUnprintable) {
  EXPECT_EQ(ErrorText(75), "Path/File access error");
  EXPECT_EQ(ErrorText(5), "Illegal function call");
  EXPECT_EQ(ErrorText(72), "Disk-media error");
  EXPECT_EQ(ErrorText(1), "Unprintable error");
  EXPECT_EQ(ErrorText(255), "Unprintable error");
}

TEST(FailureLine, NamesWhatWasDoneToWhatWhyAndTheNumber) {
  // Longer than the 300 characters the last case expects before "...", so that case shows a name
  // being cut while the reason and the number behind it stay whole.
  const std::string longName(400, 'x');
  const struct {
    FailureDescription description;
    ErrorNumber number;
    std::string line;
  } cases[] = {
      {{"cannot create", "/srv/fido/logs/FDTRANS.358", "Permission denied"}, 75,
       "kormel: cannot create /srv/fido/logs/FDTRANS.358: Permission denied (error 75)"},
      {{"", "configuration item 8 of /srv/kormel.cfg", "The number is too large"}, 6,
       "kormel: configuration item 8 of /srv/kormel.cfg: The number is too large (error 6)"},
      {{"cannot delete", "/srv/x", ""}, 53, "kormel: cannot delete /srv/x (error 53)"},
      {Because("Out of memory"), 14, "kormel: Out of memory (error 14)"},
      // A raiser that could not say: the number's own text.
      {{}, 75, "kormel: Path/File access error (error 75)"},
      {{}, 200, "kormel: Unprintable error (error 200)"},
      // A name with a line end or an escape in it cannot break the line.
      {{"cannot open", "/a\nb\x1b[31m\x7f", "No such file or directory"}, 53,
       "kormel: cannot open /a?b?[31m?: No such file or directory (error 53)"},
      {{"bad file name", longName, "Longer than 129 characters once completed"}, 64,
       "kormel: bad file name " + std::string(300, 'x') +
           "...: Longer than 129 characters once completed (error 64)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FailureLine(Failure(c.number, 0, c.description)), c.line);
  }
}

// The description a raise gives the failure it throws.
FailureDescription DescriptionOf(const std::function<void()>& raise) {
  // Returns the description by value, so it is still there after the caught exception has been
  // destroyed.
  try {
    raise();
  } catch (const Failure& failure) {
    return failure.description();
  }
  // Without this, a raise that returned normally could go unnoticed: an empty description with
  // number 6 also gives "kormel: Overflow (error 6)", which the last check below expects.
  ADD_FAILURE() << "nothing was raised";
  return {};
}

TEST(FailureSubject, NamesTheSubjectOfRaisesThatNameNoneWhileItLives) {
  auto line = [](const std::function<void()>& raise) {
    return FailureLine(Failure(6, 0, DescriptionOf(raise)));
  };
  EXPECT_EQ(line([] { RaiseError(6, Because("Too large")); }), "kormel: Too large (error 6)");
  {
    // The object needs a name: an unnamed temporary would be destroyed at the end of its own
    // statement, before the raise.
    const FailureSubject outer("cannot read", "/srv/kormel.cfg");
    EXPECT_EQ(line([] { RaiseError(6); }), "kormel: cannot read /srv/kormel.cfg (error 6)");
    {
      // The inner subject replaces the outer one whole. Its empty action stays empty and is not
      // filled with "cannot read".
      const FailureSubject inner("", "configuration item 8 of /srv/kormel.cfg");
      EXPECT_EQ(line([] { RaiseError(6, Because("Too large")); }),
                "kormel: configuration item 8 of /srv/kormel.cfg: Too large (error 6)");
      // A raiser that names its own subject keeps it.
      EXPECT_EQ(line([] { RaiseError(6, {"cannot write to", "/srv/x", "Disk full"}); }),
                "kormel: cannot write to /srv/x: Disk full (error 6)");
    }
    // With the inner subject gone at its brace, the outer one applies again, now joined with the
    // reason the raise brings.
    EXPECT_EQ(line([] { RaiseError(6, Because("Too large")); }),
              "kormel: cannot read /srv/kormel.cfg: Too large (error 6)");
  }
  EXPECT_EQ(line([] { RaiseError(6); }), "kormel: Overflow (error 6)");
}

}  // namespace
}  // namespace kormel::base
