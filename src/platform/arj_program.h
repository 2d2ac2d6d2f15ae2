// Where the ARJ program that writes ARJ archives is: never kormel's own
// ARJ, which only runs it.
#pragma once

#include <string>
#include <vector>

namespace kormel::platform {

/// The ARJ program's path; empty when there is none. On POSIX the first
/// `arj` on the search path; on Windows the sysop's own: ARJ32.EXE on the
/// Path or beside kormel.exe, or an ARJ.EXE beside kormel.exe, any file that
/// is this very program passed over (its folder is on the Path, and names
/// are case-blind there).
std::string FindArjProgram();

/// `arguments` (paths among them) as the ARJ program takes them through
/// RunProgram: as they stand on POSIX; on Windows each in double quotes,
/// since the program parses one command line itself.
std::vector<std::string> ArjArguments(const std::vector<std::string>& arguments);

/// A folder given to the ARJ program as where to extract: with the final
/// separator it tells a folder by.
std::string ArjFolder(const std::string& path);

/// What the sysop is told when there is none: which program to install.
std::string ArjProgramMissing();

}  // namespace kormel::platform
