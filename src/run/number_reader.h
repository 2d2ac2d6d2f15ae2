// Reading a configuration item as a number.
//
// The number is taken from the start of the item, in decimal (blanks inside
// passed over, E or D exponents, at most 18 significant digits) or as &H hex,
// &O or & octal; whatever follows it is ignored, and an item that does not
// begin with a number is 0.
#pragma once

#include <cstdint>
#include <string_view>

namespace kormel::run {

/// The item's value before rounding; raises 6 when it is too large for a
/// double and 13 for an integer type mark after a point or an exponent.
double NumberOfItem(std::string_view item);

/// The item's value rounded to an integer, halves to the even one; raises 6
/// outside -32768 to 32767.
std::int16_t IntegerOfItem(std::string_view item);

}  // namespace kormel::run
