// kormel's archiver: one program, installed under the names of the
// commands kormel runs, that knows its format by the name it was started
// under (case-blind, a final .EXE left out) and takes today's command lines:
//   PKZIP ARCHIVE FILE
//   LHA A ARCHIVE FILE
//   ARJ A ARCHIVE FILE
// It adds FILE (a day copy) to ARCHIVE under FILE's bare name, creating the
// archive when it is missing, and exits 0 only once the archive holds it as
// it must. An entry of that name stored earlier on the day copy's day is
// kept in front of it, or replaced by a copy that holds it already; any
// other entry of the name is replaced. Every failure leaves the archive as
// it was.
#pragma once

#include <string>
#include <vector>

namespace kormel::archive {

/// The format a program name stands for.
enum class FormatKind { zip, lzh, arj, unknown };

/// The command name `programPath` was started under, upper-cased, without
/// its directory and a final ".EXE".
std::string CommandName(const std::string& programPath);
FormatKind FormatOfCommand(const std::string& command);

/// The archive and the file a command line names; false when it is not the
/// command's own form (PKZIP ARCHIVE FILE, or LHA or ARJ with the command
/// letter A before them).
bool ReadCommandLine(FormatKind format, const std::vector<std::string>& arguments, std::string& archive,
                     std::string& file);

/// Adds `file` to `archive` in `format`; raises a failure that names the
/// file and the reason when it has not.
void AddToArchive(FormatKind format, const std::string& archive, const std::string& file);

/// Plays back the journals and removes the dead work that killed runs left
/// in `directory`, as every run does first: for the archivers that are
/// still scripts, which run `kormel-archiver --recover DIRECTORY`.
void RecoverDirectory(const std::string& directory);

}  // namespace kormel::archive
