// Texts as the program writes and compares them: numbers with their blanks,
// letters upper-cased the one way the program knows.
#pragma once

#include <string>
#include <string_view>

namespace kormel::base {

/// A number as it is written as part of a line: a blank or a minus sign, the
/// decimal digits, a blank (" 53 ", "-5 ").
std::string NumberText(long number);

/// `c` with a to z turned into A to Z; every other byte as it is.
inline char UpperCaseLetter(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

/// `text` with a to z upper-cased and nothing else.
std::string UpperCase(std::string_view text);

}  // namespace kormel::base
