/*
 * Checks number texts at the edge of their range and upper-casing at the edges of a to z.
 */
#include "base/text.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace kormel::base {
namespace {

TEST(NumberText, TheMostNegativeNumberKeepsItsDigits) {
  // Negating LONG_MIN as a long would overflow; the unsigned cast yields its magnitude.
  EXPECT_EQ(NumberText(LONG_MIN), "-" + std::to_string(static_cast<unsigned long>(LONG_MIN)) + " ");
  EXPECT_EQ(NumberText(-5), "-5 ");
  EXPECT_EQ(NumberText(53), " 53 ");
}

TEST(UpperCase, TurnsOnlyAToZ) {
  EXPECT_EQ(UpperCase("az{`@AZ09\xe4\xff"), "AZ{`@AZ09\xe4\xff");
}

}  // namespace
}  // namespace kormel::base
