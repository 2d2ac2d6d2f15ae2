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
    if (value > 0xFFFFFFFFu) {
      base::RaiseError(base::error::kOverflow, base::Because("The number passes 32 bits"));
    }
  }
  const bool longMark = pos < text.size() && text[pos] == '&';
  if (value <= 0xFFFFu && !longMark) return static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

// The significant digits of a decimal number read so far, and the power of
// ten they are to be multiplied by.
struct Mantissa {
  std::string digits;
  long scale = 0;
  bool point = false;     // the decimal point came
  bool sawDigit = false;  // a text that begins with no digit is no number
};

// Takes one digit: leading zeros count only behind the point, digits beyond
// the significant ones only before it.
void TakeDigit(char c, Mantissa& mantissa) {
  mantissa.sawDigit = true;
  if (mantissa.digits.empty() && c == '0') {
    if (mantissa.point) --mantissa.scale;
  } else if (mantissa.digits.size() < kSignificantDigits) {
    mantissa.digits += c;
    if (mantissa.point) --mantissa.scale;
  } else if (!mantissa.point) {
    ++mantissa.scale;
  }
}

// Reads an exponent's sign and digits, blanks passed over, from `pos` (just
// behind its letter) up to the first byte that is no part of it.
long ReadExponent(std::string_view text, std::size_t& pos) {
  while (pos < text.size() && IsBlank(text[pos])) ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
  }
  long exponent = 0;
  for (; pos < text.size(); ++pos) {
    if (IsBlank(text[pos])) continue;
    if (text[pos] < '0' || text[pos] > '9') break;
    if (exponent < kExponentCap) exponent = exponent * 10 + (text[pos] - '0');
  }
  return negative ? -exponent : exponent;
}

// The digits (one or more) times ten to the power given; 6 when that is
// too large.
double ValueOf(const std::string& digits, long power) {
  const std::string literal = digits + "e" + std::to_string(power);
  errno = 0;
  const double value = std::strtod(literal.c_str(), nullptr);
  if (errno == ERANGE && std::isinf(value)) {
    base::RaiseError(base::error::kOverflow, base::Because("The number is too large"));
  }
  return value;
}

double DecimalNumber(std::string_view text) {
  std::size_t pos = 0;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
  }
  Mantissa mantissa;
  bool exponentWritten = false;
  long exponent = 0;
  for (; pos < text.size(); ++pos) {
    const char c = text[pos];
    if (IsBlank(c)) continue;
    if (c >= '0' && c <= '9') {
      TakeDigit(c, mantissa);
      continue;
    }
    if (c == '.' && !mantissa.point) {
      mantissa.point = true;
      continue;
    }
    if (mantissa.sawDigit && (c == 'E' || c == 'e' || c == 'D' || c == 'd')) {
      exponentWritten = true;
      ++pos;
      exponent = ReadExponent(text, pos);
    }
    break;
  }
  if (mantissa.sawDigit && pos < text.size() && (text[pos] == '%' || text[pos] == '&') &&
      (mantissa.point || exponentWritten)) {
    base::RaiseError(base::error::kTypeMismatch,
                     base::Because("A type mark (% or &) after a decimal point or an exponent"));
  }
  if (mantissa.digits.empty()) return 0.0;
  const double value = ValueOf(mantissa.digits, mantissa.scale + exponent);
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
    base::RaiseError(base::error::kOverflow,
                     base::Because("The number lies outside -32768 to 32767"));
  }
  return static_cast<std::int16_t>(rounded);
}

}  // namespace kormel::run
