#include "files/file_names.h"

#include <array>
#include <functional>

#include "platform/file_system.h"
#include "run/failure.h"

namespace kormel::files {
namespace {

using run::RaiseError;
namespace error = run::error;

// The longest completed name the design's file system takes.
constexpr std::size_t kMaxCompletedLength = 129;

// A name the rules refuse, as it was written.
[[noreturn]] void BadName(run::ErrorNumber number, std::string_view name, std::string reason) {
  RaiseError(number, {"bad file name", "\"" + std::string(name) + "\"", std::move(reason)});
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool NamesDevice(std::string_view name) {
  static constexpr std::array<std::string_view, 9> kDevices = {
      "KYBD", "SCRN", "CONS", "COM1", "COM2", "LPT1", "LPT2", "LPT3", "PIPE"};
  if (name.size() < 5 || name[4] != ':') return false;
  const std::string head = UpperCase(name.substr(0, 4));
  for (std::string_view device : kDevices) {
    if (head == device) return true;
  }
  return false;
}

bool IsForbidden(unsigned char c) {
  if (c < 0x20) return true;
  switch (c) {
    case '"': case '+': case ',': case ';': case '<': case '=':
    case '>': case '[': case ']': case '|': case ':':
      return true;
    default:
      return false;
  }
}

// Splits a path on both separators, dropping empty and "." components and
// letting ".." take back the one before it. `name` is what the path came from.
void AddComponents(std::string_view path, std::vector<std::string>& components,
                   std::string_view name) {
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = start;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    std::string_view part = path.substr(start, end - start);
    if (part == "..") {
      if (components.empty()) BadName(error::kBadFileName, name, "\"..\" climbs above the root");
      components.pop_back();
    } else if (!part.empty() && part != ".") {
      components.emplace_back(part);
    }
    start = end + 1;
  }
}

// The process's working directory. One that was removed (or cannot be read)
// under the running program is a missing directory of the path: no name may
// be looked up, or a file created, anywhere else in its place.
std::string WorkingDirectory() {
  std::string path;
  const platform::HostFault fault = platform::CurrentDirectory(path);
  if (fault == platform::HostFault::none) return path;
  const run::FailureDescription what{"cannot find the current directory", "",
                                     platform::ReasonOf(fault)};
  switch (fault) {
    case platform::HostFault::noFile:
    case platform::HostFault::noDirectory: RaiseError(error::kPathNotFound, what);
    case platform::HostFault::accessDenied: RaiseError(error::kPathFileAccessError, what);
    case platform::HostFault::nameTooLong: RaiseError(error::kBadFileName, what);
    default: RaiseError(error::kDeviceUnavailable, what);
  }
}

// Completes a name; the current directory is asked for only when the name
// needs it, after the checks that come before it.
CompletedName Complete(std::string_view name, Wildcards wildcards, Length length,
                       const std::function<std::string()>& currentDirectory) {
  if (name.empty()) BadName(error::kBadFileNameOrNumber, name, "The name is empty");
  if (NamesDevice(name)) BadName(error::kDeviceUnavailable, name, "It names a device");

  std::string_view rest = name;
  if (name.size() >= 2 && IsLetter(name[0]) && name[1] == ':') {
    // The host has one drive, C:.
    if (name[0] != 'C' && name[0] != 'c') BadName(error::kDeviceUnavailable, name, "No such drive");
    rest = name.substr(2);
  }
  for (char c : rest) {
    if (IsForbidden(static_cast<unsigned char>(c))) {
      BadName(error::kBadFileName, name, "A character that names may not hold");
    }
    if (wildcards == Wildcards::refused && (c == '*' || c == '?')) {
      BadName(error::kBadFileName, name, "A wildcard where one file is meant");
    }
  }

  CompletedName completed;
  if (rest.empty() || !IsSeparator(rest.front())) {
    AddComponents(currentDirectory(), completed.components, name);
  }
  AddComponents(rest, completed.components, name);

  completed.key = "C:";
  if (completed.components.empty()) completed.key += '\\';
  for (const std::string& component : completed.components) {
    completed.key += '\\';
    completed.key += UpperCase(component);
  }
  if (length == Length::limited && completed.key.size() > kMaxCompletedLength) {
    BadName(error::kBadFileName, name, "Longer than 129 characters once completed");
  }
  return completed;
}

}  // namespace

std::string UpperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

CompletedName CompleteName(std::string_view name, Wildcards wildcards,
                           const std::string& currentDirectory) {
  return Complete(name, wildcards, Length::limited,
                  [&currentDirectory] { return currentDirectory; });
}

CompletedName CompleteName(std::string_view name, Wildcards wildcards, Length length) {
  return Complete(name, wildcards, length, WorkingDirectory);
}

}  // namespace kormel::files
