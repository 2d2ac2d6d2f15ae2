// The compression methods an LZH member names in its header.
#pragma once

#include <optional>
#include <string_view>

namespace kormel::archive {

/// The methods kormel reads; it writes lh0 and lh5.
enum class LzhMethod { lh0, lh5, lh6, lh7, lhd };

/// The method of a five-byte name such as "-lh5-"; none for any other.
std::optional<LzhMethod> LzhMethodNamed(std::string_view name);

/// The five-byte name of a method, "-lh5-" and so on.
std::string_view LzhMethodName(LzhMethod method);

/// The bits of a method's sliding window: 13 for lh5, 15 for lh6, 16 for lh7;
/// 0 for lh0 and lhd, which hold no packed data.
int LzhWindowBits(LzhMethod method);

}  // namespace kormel::archive
