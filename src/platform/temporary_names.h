// The names of temporary files, the same on every host.
//
// A temporary file for FDLOG.076 is named .FDLOG.076.<16 hex digits>.tmp:
// hidden, beside its file, and recognisable by its stem (FDLOG), so that
// the next run finds the leftovers of any day, and a name planted in
// advance is only ever passed over.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kormel::platform {

/// The leaf of a temporary file that stands in for the file of leaf `leaf`,
/// made unique by `unique`.
std::string TemporaryLeaf(std::string_view leaf, std::uint64_t unique);

/// The stem of `leaf`: the leaf up to its last dot (the whole leaf without one).
std::string_view StemOf(std::string_view leaf);

/// True when `entry` has the form TemporaryLeaf gives for a leaf of the stem
/// `stem` (letters a to z of the stem matched in either case).
bool IsTemporaryLeafOf(std::string_view entry, std::string_view stem);

}  // namespace kormel::platform
