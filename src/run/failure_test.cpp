/*
 * Checks the text of error numbers on its own and then inside the fatal report's line, where the
 * number and the place are combined.
 */
#include "run/failure.h"

#include <gtest/gtest.h>

#include "run/error_trap.h"

namespace kormel::run {
namespace {

TEST(ErrorText, NamesKnownNumbersAndCallsOthersUnprintable) {
  EXPECT_EQ(ErrorText(75), "Path/File access error");
  EXPECT_EQ(ErrorText(5), "Illegal function call");
  EXPECT_EQ(ErrorText(72), "Disk-media error");
  // 1 and 255 are the ends of the number range, and neither has a text.
  EXPECT_EQ(ErrorText(1), "Unprintable error");
  EXPECT_EQ(ErrorText(255), "Unprintable error");
}

TEST(FatalReportText, NamesTheFailureTheModuleAndTheAddress) {
  // Two of the three blanks after KORMEL belong to the padded module name, the third to " at
  // address".
  EXPECT_EQ(FatalReportText(Failure(75, 0x1A2B0FAF)),
            "Path/File access error in line No line number in module KORMEL   at address 1A2B:0FAF");
  EXPECT_EQ(FatalReportText(Failure(200, 0x00000001)),
            "Unprintable error in line No line number in module KORMEL   at address 0000:0001");
}

}  // namespace
}  // namespace kormel::run
