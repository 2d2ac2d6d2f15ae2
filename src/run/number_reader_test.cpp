#include "run/number_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "base/failure.h"

namespace kormel::run {
namespace {

// The rounded value of the item, or -100000 minus the error number raised.
int Outcome(std::string_view item) {
  try {
    return IntegerOfItem(item);
  } catch (const base::Failure& failure) {
    return -100000 - failure.number();
  }
}

constexpr int Raises(base::ErrorNumber number) { return -100000 - number; }

struct NumberCase {
  const char* item;
  int want;
};

const NumberCase kNumberCases[] = {
    // plain and padded values, and what follows them
    {"15", 15}, {" 15 ", 15}, {"\t\n 15", 15}, {"15abc", 15}, {"+7", 7}, {"-3", -3},
    {"1 5", 15}, {"1\t5", 15}, {"1\r\n5", 15}, {"- 5", -5}, {"1.2.3", 1}, {"0000000000000000000000042", 42},
    // texts that do not begin with a number
    {"", 0}, {"abc", 0}, {"Day15", 0}, {"-", 0}, {".", 0}, {"&", 0}, {"&H", 0}, {"& H1F", 0},
    {"E5%", 0}, {"d%", 0}, {".%", 0},
    // exponents: E or D in either case, the letter alone is exponent 0
    {"2E1", 20}, {"2e1", 20}, {"2D1", 20}, {"2d1", 20}, {"3E", 3}, {"3E+", 3}, {"1 E 1", 10},
    {"25E-1", 2}, {"35E-1", 4}, {"1E-400", 0}, {"15 days", 15},
    // rounding to the nearest integer, halves to the even one
    {"15.5", 16}, {"14.5", 14}, {"-2.5", -2}, {"-3.5", -4}, {".5", 0}, {"1.5", 2}, {"14.51", 15},
    {"32767.4", 32767}, {"-32768", -32768}, {"-32768.5", -32768},
    // other bases, with the 16-bit wrap unless "&" follows
    {"&H1F", 31}, {"&h1f", 31}, {"&HfF", 255}, {"&O17", 15}, {"&o17", 15}, {"&17", 15}, {"&18", 1},
    {"&H7FFF", 32767}, {"&HFFFF", -1}, {"&H8000", -32768}, {"&O177777", -1}, {"&H FF", 0},
    {"&HFFFFFFFF", -1}, {"&HFFFFFFFF&", -1}, {"&H1F%", 31},
    // type marks
    {"15%", 15}, {"15&", 15}, {"15!", 15}, {"15#", 15}, {"15.5!", 16}, {"15.5#", 16},
    // overflow
    {"40000", Raises(6)}, {"1E5", Raises(6)}, {"32767.5", Raises(6)}, {"-32769", Raises(6)},
    {"1E400", Raises(6)}, {"&HFFFF&", Raises(6)}, {"&H10000", Raises(6)}, {"1D99999999999", Raises(6)},
    // past 32 bits, however the digits go on: never wrapped to the low bits
    {"&H100000000", Raises(6)}, {"&H100000000&", Raises(6)}, {"&O40000000000", Raises(6)},
    {"&H10000000000000000", Raises(6)}, {"&HFFFFFFFFFFFFFFFFFFFF", Raises(6)},
    // an integer mark after a point or an exponent
    {"15.5%", Raises(13)}, {"15.5&", Raises(13)}, {"1E1%", Raises(13)}, {"0.0%", Raises(13)},
    {"2.%", Raises(13)},
};

TEST(IntegerOfItem, ReadsEveryFormOfTheMaintenanceDay) {
  for (const NumberCase& c : kNumberCases) {
    EXPECT_EQ(Outcome(c.item), c.want) << "item \"" << c.item << "\"";
  }
}

TEST(NumberOfItem, KeepsTheFullValueBeforeRounding) {
  EXPECT_EQ(NumberOfItem("&HFFFF&"), 65535.0);
  EXPECT_EQ(NumberOfItem("&H10000"), 65536.0);
  EXPECT_EQ(NumberOfItem("&H80000000"), -2147483648.0);
  EXPECT_EQ(NumberOfItem("1.25E2"), 125.0);
  EXPECT_EQ(NumberOfItem("-0.5"), -0.5);
  EXPECT_EQ(NumberOfItem("1E300"), 1e300);
}

TEST(NumberOfItem, TakesAtMostEighteenSignificantDigits) {
  // 2^53 + 1 lies halfway between two doubles: the digits behind it decide
  // which one it becomes, but only while they are among the first eighteen.
  EXPECT_EQ(NumberOfItem("9007199254740993.01"), 9007199254740994.0);
  EXPECT_EQ(NumberOfItem("9007199254740993.001"), 9007199254740992.0);
  // digits dropped before the point still count as places
  EXPECT_EQ(NumberOfItem("1234567890123456789012345"), 1.23456789012345678e24);
}

}  // namespace
}  // namespace kormel::run
