// Where the ARJ program that writes ARJ archives is: never kormel's own
// ARJ, which only runs it.
#pragma once

#include <string>

namespace kormel::platform {

/// The ARJ program's path; empty when there is none. On POSIX the first
/// `arj` on the search path; on Windows the sysop's own: ARJ32.EXE on the
/// Path or beside kormel.exe, or an ARJ.EXE beside kormel.exe, any file that
/// is this very program passed over (its folder is on the Path, and names
/// are case-blind there).
std::string FindArjProgram();

/// What the sysop is told when there is none: which program to install.
std::string ArjProgramMissing();

}  // namespace kormel::platform
