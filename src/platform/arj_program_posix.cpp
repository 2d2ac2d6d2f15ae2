// POSIX: Debian's arj, found on the search path.
#include "platform/arj_program.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

namespace kormel::platform {

std::string FindArjProgram() {
  const char* path = std::getenv("PATH");
  // The fallback is for an unset PATH only; one that is set but empty has no places to search, and
  // the result is empty.
  std::stringstream places(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string place; std::getline(places, place, ':');) {
    if (place.empty()) continue;
    const std::string candidate = place + "/arj";
    struct stat st;
    // The check for a regular file is needed besides X_OK, because a directory named arj can pass
    // access() as searchable.
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  return {};
}

std::vector<std::string> ArjArguments(const std::vector<std::string>& arguments) { return arguments; }

std::string ArjFolder(const std::string& path) { return path + "/"; }

std::string ArjProgramMissing() { return "arj is not installed (Debian package arj)"; }

}  // namespace kormel::platform
