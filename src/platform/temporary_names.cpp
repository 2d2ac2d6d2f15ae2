#include "platform/temporary_names.h"

namespace kormel::platform {
namespace {

constexpr std::string_view kEnd = ".tmp";
constexpr std::size_t kDigits = 16;

char Fold(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

}  // namespace

std::string TemporaryLeaf(std::string_view leaf, std::uint64_t unique) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string digits(kDigits, '0');
  for (std::size_t i = kDigits; i-- > 0; unique >>= 4) digits[i] = kHex[unique & 15];
  return "." + std::string(leaf) + "." + digits + std::string(kEnd);
}

std::string_view StemOf(std::string_view leaf) {
  const std::size_t dot = leaf.rfind('.');
  return dot == std::string_view::npos || dot == 0 ? leaf : leaf.substr(0, dot);
}

bool IsTemporaryLeafOf(std::string_view entry, std::string_view stem) {
  // "." stem ["." extension] "." digits ".tmp"
  const std::size_t least = 1 + stem.size() + 1 + kDigits + kEnd.size();
  if (stem.empty() || entry.size() < least || entry.front() != '.') return false;
  for (std::size_t i = 0; i < stem.size(); ++i) {
    if (Fold(entry[1 + i]) != Fold(stem[i])) return false;
  }
  if (entry.substr(entry.size() - kEnd.size()) != kEnd) return false;
  const std::string_view digits = entry.substr(entry.size() - kEnd.size() - kDigits, kDigits);
  for (char c : digits) {
    if (!IsHexDigit(c)) return false;
  }
  // What lies between the stem and the digits is the leaf's extension: a
  // dot alone (a leaf without one), or a dot, the extension and a dot, with
  // no further dot in it.
  const std::string_view between = entry.substr(1 + stem.size(), entry.size() - least + 1);
  if (between == ".") return true;
  return between.size() >= 3 && between.front() == '.' && between.back() == '.' &&
         between.substr(1, between.size() - 2).find('.') == std::string_view::npos;
}

}  // namespace kormel::platform
