// Windows: the sysop's own ARJ program, told from kormel's ARJ.EXE by the
// file's identity, since kormel's folder is on the Path and names are
// case-blind.
#include "platform/arj_program.h"

#include <sstream>
#include <vector>

#include "platform/file_system.h"
#include "platform/interpreter.h"
#include "platform/process.h"
#include "platform/windows_files.h"
#include "platform/windows_text.h"

namespace kormel::platform {

using windows::OemFromWide;
namespace {

// The full path of the running program, or empty when Windows does not give it.
std::string OwnPath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD size = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (size == 0) return {};
    // A result that fills the buffer means the path was cut off, so only a smaller size is
    // complete. With 260 characters at first, a path of 300 fills it, the buffer grows to 520, and
    // the next call returns 300.
    if (size < path.size()) {
      path.resize(size);
      return OemFromWide(path);
    }
    path.resize(path.size() * 2);
  }
}

std::string ParentOf(const std::string& path) {
  const std::size_t at = path.find_last_of("\\/");
  return at == std::string::npos ? std::string() : path.substr(0, at);
}

}  // namespace

// Looks through the Path first and then near the program, and returns the first usable candidate.
std::string FindArjProgram() {
  FileStatus self;
  const bool knowSelf = StatPath(OwnPath(), self) == HostFault::none;
  const auto usable = [&](const std::string& candidate) {
    FileStatus status;
    if (StatPath(candidate, status) != HostFault::none || !status.isRegular) return false;
    // Two names are the same file when device and inode both match, however they are spelled. If
    // this program's own status could not be read, nothing is passed over.
    return !(knowSelf && status.device == self.device && status.inode == self.inode);
  };
  std::vector<std::string> besideKormel;
  const std::string own = ExecutableDirectory();
  if (!own.empty()) {
    besideKormel.push_back(own);
    // The folder above is searched as well, after the program's own.
    if (const std::string parent = ParentOf(own); !parent.empty()) besideKormel.push_back(parent);
  }
  const std::vector<std::string> environment = EnvironmentEntries();
  std::vector<std::string> path;
  if (const auto at = FindEnvironmentEntry(environment, kSearchPathVariable)) {
    std::stringstream places(environment[*at].substr(environment[*at].find('=') + 1));
    for (std::string place; std::getline(places, place, SearchPathSeparator());) {
      if (!place.empty()) path.push_back(place);
    }
  }
  // Only ARJ32.EXE is looked for here; a plain ARJ.EXE on the Path is not considered.
  for (const std::string& place : path) {
    if (usable(place + "\\ARJ32.EXE")) return place + "\\ARJ32.EXE";
  }
  // The name is the outer loop, so ARJ32.EXE in the parent folder wins over ARJ.EXE in the nearer
  // one.
  for (const char* name : {"\\ARJ32.EXE", "\\ARJ.EXE"}) {
    for (const std::string& place : besideKormel) {
      if (usable(place + name)) return place + name;
    }
  }
  return {};
}

std::vector<std::string> ArjArguments(const std::vector<std::string>& arguments) {
  // A Windows path holds no double quote, so none needs escaping.
  std::vector<std::string> quoted;
  for (const std::string& argument : arguments) quoted.push_back("\"" + argument + "\"");
  return quoted;
}

// Slashes are turned before the final separator is added: C:/out becomes C:\out\.
std::string ArjFolder(const std::string& path) {
  std::string folder = path;
  for (char& c : folder) {
    if (c == '/') c = '\\';
  }
  return folder + "\\";
}

std::string ArjProgramMissing() {
  return "no ARJ program: put ARJ32.EXE on the Path or beside kormel.exe, or ARJ.EXE beside kormel.exe";
}

}  // namespace kormel::platform
