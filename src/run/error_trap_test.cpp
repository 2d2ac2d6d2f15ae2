/*
 * Compares the fatal report's text letter for letter, for a number with its own text and one
 * without.
 */
#include "run/error_trap.h"

#include <gtest/gtest.h>

#include "base/failure.h"

namespace kormel::run {
namespace {

using base::Failure;

TEST(FatalReportText, NamesTheFailureTheModuleAndTheAddress) {
  EXPECT_EQ(FatalReportText(Failure(75, 0x1A2B0FAF)),
            "Path/File access error in line No line number in module KORMEL   at address "
            "1A2B:0FAF");
  // Both halves of the place keep their leading zeros, four hex digits each.
  EXPECT_EQ(FatalReportText(Failure(200, 0x00000001)),
            "Unprintable error in line No line number in module KORMEL   at address 0000:0001");
}

}  // namespace
}  // namespace kormel::run
