/*
 * Maps between the five-character method names in headers and LzhMethod through one table, and
 * gives the window size for each packed method.
 */
#include "archive/lzh_method.h"

#include <array>
#include <utility>

namespace kormel::archive {
namespace {

constexpr std::array<std::pair<std::string_view, LzhMethod>, 5> kMethods{{
    {"-lh0-", LzhMethod::lh0},
    {"-lh5-", LzhMethod::lh5},
    {"-lh6-", LzhMethod::lh6},
    {"-lh7-", LzhMethod::lh7},
    {"-lhd-", LzhMethod::lhd},
}};

}  // namespace

std::optional<LzhMethod> LzhMethodNamed(std::string_view name) {
  for (const auto& [text, method] : kMethods) {
    if (text == name) return method;
  }
  return std::nullopt;
}

std::string_view LzhMethodName(LzhMethod method) {
  for (const auto& [text, each] : kMethods) {
    if (each == method) return text;
  }
  // Reached only for a value absent from the table.
  return "-lh0-";
}

int LzhWindowBits(LzhMethod method) {
  switch (method) {
    case LzhMethod::lh5: return 13;
    case LzhMethod::lh6: return 15;
    case LzhMethod::lh7: return 16;
    // LzhMemberReader takes 0 to mean that there is nothing to decode.
    default: return 0;
  }
}

}  // namespace kormel::archive
