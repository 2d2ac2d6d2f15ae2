// The command interpreter and the environment it runs in: how a command
// text and the maintenance batch are given to it, how a host path is quoted
// as one word for it, how environment names compare, and where kormel's
// own archivers lie.
//
// On POSIX the interpreter is a POSIX shell (sh -c TEXT, names in single
// quotes); on Windows it is cmd.exe (COMSPEC /C TEXT, names in double
// quotes).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kormel::platform {

/// The environment entries that name the interpreter and the search path.
inline constexpr std::string_view kInterpreterVariable = "COMSPEC";
inline constexpr std::string_view kSearchPathVariable = "PATH";

/// The place in `entries` ("NAME=value") of the first entry named `name`:
/// compared exactly on POSIX, without regard to case on Windows (ComSpec,
/// Path). Nothing when there is none.
std::optional<std::size_t> FindEnvironmentEntry(const std::vector<std::string>& entries,
                                                std::string_view name);

/// The interpreter when the environment names none: /bin/sh on POSIX,
/// cmd.exe in the system directory on Windows.
std::string StandardInterpreter();

/// The character between the directories of a search path: ':' or ';'.
char SearchPathSeparator();

/// The interpreter's arguments, after its own name, that run `commandText`
/// as one command line: -c TEXT on POSIX, /C TEXT on Windows.
std::vector<std::string> CommandArguments(std::string_view commandText);

/// The interpreter's arguments that run the maintenance batch `batchName`
/// (month.bat). `foundLeaf` is the name of the file found for it in the
/// current directory, in its case on disk, or empty when there is none. A
/// POSIX shell runs a found file as a script (./month.bat, no run bit
/// needed) and is otherwise given the name as a command, to say itself
/// that it found nothing; cmd.exe finds the batch in the current directory
/// itself (/C month.bat).
std::vector<std::string> BatchArguments(std::string_view batchName, const std::string& foundLeaf);

/// `hostPath` as one word of a command line for the interpreter: in single
/// quotes for a POSIX shell; in double quotes for cmd.exe, which still
/// expands %NAME% and ends the quotes at a '"' inside them, so that a path
/// holding either gets nothing: the caller refuses the name (64) before
/// anything runs.
std::optional<std::string> QuotedForInterpreter(std::string_view hostPath);

/// Where kormel's own archivers may lie, best first, for an executable in
/// `executableDirectory`: on POSIX the installed libexec directory relative
/// to bin, then the build tree's libexec/kormel; on Windows the libexec
/// folder beside kormel.exe.
std::vector<std::string> ToolDirectoryCandidates(const std::string& executableDirectory);

}  // namespace kormel::platform
