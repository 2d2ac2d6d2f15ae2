/*
 * Checks that a known error number gets its own text and another the fallback.
 */
#include <gtest/gtest.h>

#include "run/failure.h"

namespace kormel::run {
namespace {

TEST(ErrorText, NamesKnownNumbersAndCallsOthersUnprintable) {
  EXPECT_EQ(ErrorText(75), "Path/File access error");
  EXPECT_EQ(ErrorText(1), "Unprintable error");
}

}  // namespace
}  // namespace kormel::run
