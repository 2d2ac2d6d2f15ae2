#include "run/number_reader.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

#include "base/failure.h"

namespace kormel::run {
namespace {

constexpr std::size_t kSignificantDigits = 18;
// Exponents beyond this are far outside a double either way.
constexpr long kExponentCap = 100000;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

int DigitValue(char c, int base) {
  int value = -1;
  if (c >= '0' && c <= '9') value = c - '0';
  else if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
  else if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
  return value >= 0 && value < base ? value : -1;
}

double BasedNumber(std::string_view text) {
  // text starts after the ampersand
  std::size_t pos = 0;
  int base = 8;
  if (pos < text.size() && (text[pos] == 'H' || text[pos] == 'h')) {
    base = 16;
    ++pos;
  } else if (pos < text.size() && (text[pos] == 'O' || text[pos] == 'o')) {
    ++pos;
  }
  std::uint64_t value = 0;
  for (; pos < text.size(); ++pos) {
    const int digit = DigitValue(text[pos], base);
    if (digit < 0) break;
    value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
    if (value > 0xFFFFFFFFu) base::RaiseError(base::error::kOverflow, base::Because("The number passes 32 bits"));
  }
  const bool longMark = pos < text.size() && text[pos] == '&';
  if (value <= 0xFFFFu && !longMark) return static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

double DecimalNumber(std::string_view text) {
  std::size_t pos = 0;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
  }
  std::string digits;
  long scale = 0;  // power of ten that the digits are to be multiplied by
  bool point = false;
  bool exponentWritten = false;
  bool sawDigit = false;  // a text that begins with no digit is no number
  long exponent = 0;
  for (; pos < text.size(); ++pos) {
    const char c = text[pos];
    if (IsBlank(c)) continue;
    if (c >= '0' && c <= '9') {
      sawDigit = true;
      if (digits.empty() && c == '0') {
        if (point) --scale;
      } else if (digits.size() < kSignificantDigits) {
        digits += c;
        if (point) --scale;
      } else if (!point) {
        ++scale;
      }
      continue;
    }
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (sawDigit && (c == 'E' || c == 'e' || c == 'D' || c == 'd')) {
      exponentWritten = true;
      ++pos;
      while (pos < text.size() && IsBlank(text[pos])) ++pos;
      bool exponentNegative = false;
      if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        exponentNegative = text[pos] == '-';
        ++pos;
      }
      for (; pos < text.size(); ++pos) {
        if (IsBlank(text[pos])) continue;
        if (text[pos] < '0' || text[pos] > '9') break;
        if (exponent < kExponentCap) exponent = exponent * 10 + (text[pos] - '0');
      }
      if (exponentNegative) exponent = -exponent;
    }
    break;
  }
  if (sawDigit && pos < text.size() && (text[pos] == '%' || text[pos] == '&') &&
      (point || exponentWritten)) {
    base::RaiseError(base::error::kTypeMismatch,
               base::Because("A type mark (% or &) after a decimal point or an exponent"));
  }
  if (digits.empty()) return 0.0;
  const std::string literal = digits + "e" + std::to_string(scale + exponent);
  errno = 0;
  double value = std::strtod(literal.c_str(), nullptr);
  if (errno == ERANGE && std::isinf(value)) {
    base::RaiseError(base::error::kOverflow, base::Because("The number is too large"));
  }
  return negative ? -value : value;
}

}  // namespace

double NumberOfItem(std::string_view item) {
  std::size_t pos = 0;
  while (pos < item.size() && (item[pos] == ' ' || item[pos] == '\t' || item[pos] == '\n')) ++pos;
  item.remove_prefix(pos);
  if (!item.empty() && item.front() == '&') return BasedNumber(item.substr(1));
  return DecimalNumber(item);
}

std::int16_t IntegerOfItem(std::string_view item) {
  const double rounded = std::nearbyint(NumberOfItem(item));
  if (!(rounded >= -32768.0 && rounded <= 32767.0)) {
    base::RaiseError(base::error::kOverflow, base::Because("The number lies outside -32768 to 32767"));
  }
  return static_cast<std::int16_t>(rounded);
}

}  // namespace kormel::run
