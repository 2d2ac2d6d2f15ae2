// The two options every command-line tool answers: --help and --version.
//
// They are what a sysop tries first. Each counts only as the whole command
// tail, so that every other text stays the selector it always was (-h,
// --HELP and "--help 2" are rejected as such).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kormel::driver {

/// The answer to a command tail of exactly --help or --version, its lines
/// ended by "\n"; nothing for any other tail, which is a run's.
std::optional<std::string> OptionAnswer(std::string_view commandTail);

}  // namespace kormel::driver
