#include "files/file_names.h"

#include <array>
#include <functional>

#include "base/failure.h"
#include "base/text.h"
#include "platform/file_system.h"
#include "platform/host_shape.h"

namespace kormel::files {
namespace {

using base::RaiseError;
namespace error = base::error;

// The longest completed name DOS's file system takes.
constexpr std::size_t kMaxCompletedLength = 129;

// A name the rules refuse, as it was written.
[[noreturn]] void BadName(base::ErrorNumber number, std::string_view name, std::string reason) {
  RaiseError(number, {"bad file name", "\"" + std::string(name) + "\"", std::move(reason)});
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool NamesDevice(std::string_view name) {
  static constexpr std::array<std::string_view, 9> kDevices = {
      "KYBD", "SCRN", "CONS", "COM1", "COM2", "LPT1", "LPT2", "LPT3", "PIPE"};
  if (name.size() < 5 || name[4] != ':') return false;
  const std::string head = base::UpperCase(name.substr(0, 4));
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

// A drive letter that the host cannot use now.
[[noreturn]] void BadDrive(platform::HostFault fault, std::string_view name) {
  switch (fault) {
    case platform::HostFault::noMedium: BadName(error::kDiskNotReady, name, "The drive is not ready");
    case platform::HostFault::badMedium:
      BadName(error::kDiskMediaError, name, "The drive's medium cannot be read");
    default: BadName(error::kDeviceUnavailable, name, "No such drive");
  }
}

// The current directory of `drive`. One that was removed (or cannot be read)
// under the running program is a missing directory of the path: no name may
// be looked up, or a file created, anywhere else in its place.
std::string DriveDirectory(char drive) {
  std::string path;
  const platform::HostFault fault = platform::DriveCurrentDirectory(drive, path);
  if (fault == platform::HostFault::none) return path;
  const base::FailureDescription what{"cannot find the current directory", "",
                                      platform::ReasonOf(fault)};
  switch (fault) {
    case platform::HostFault::noFile:
    case platform::HostFault::noDirectory: RaiseError(error::kPathNotFound, what);
    case platform::HostFault::accessDenied: RaiseError(error::kPathFileAccessError, what);
    case platform::HostFault::nameTooLong: RaiseError(error::kBadFileName, what);
    case platform::HostFault::noMedium: RaiseError(error::kDiskNotReady, what);
    default: RaiseError(error::kDeviceUnavailable, what);
  }
}

// The drive a name is on, the one it names or the current drive; `rest` is
// the name after its drive letter.
char DriveOf(std::string_view name, std::string_view& rest) {
  char drive = '\0';
  if (name.size() >= 2 && IsLetter(name[0]) && name[1] == ':') {
    drive = base::UpperCaseLetter(name[0]);
    const platform::HostFault fault = platform::CheckDrive(drive);
    if (fault != platform::HostFault::none) BadDrive(fault, name);
    rest = name.substr(2);
    return drive;
  }
  rest = name;
  if (platform::CurrentDrive(drive) != platform::HostFault::none) {
    BadName(error::kBadFileName, name, "The current directory is on no drive");
  }
  return drive;
}

// Completes a name; the current directory is asked for only when the name
// needs it, after the checks that come before it.
CompletedName Complete(std::string_view name, Wildcards wildcards, Length length,
                       const std::function<std::string(char drive)>& currentDirectory) {
  if (name.empty()) BadName(error::kBadFileNameOrNumber, name, "The name is empty");
  if (NamesDevice(name)) BadName(error::kDeviceUnavailable, name, "It names a device");
  if (platform::IsNetworkName(name)) BadName(error::kBadFileName, name, "A network share");

  CompletedName completed;
  std::string_view rest;
  completed.drive = DriveOf(name, rest);
  for (char c : rest) {
    if (IsForbidden(static_cast<unsigned char>(c))) {
      BadName(error::kBadFileName, name, "A character that names may not hold");
    }
    if (wildcards == Wildcards::refused && (c == '*' || c == '?')) {
      BadName(error::kBadFileName, name, "A wildcard where one file is meant");
    }
  }

  if (rest.empty() || !IsSeparator(rest.front())) {
    AddComponents(currentDirectory(completed.drive), completed.components, name);
  }
  AddComponents(rest, completed.components, name);
  // The host's own device names, which its opens would take for the device.
  if (!completed.components.empty() && platform::IsDeviceName(completed.components.back())) {
    BadName(error::kDeviceUnavailable, name, "It names a device");
  }

  completed.key = std::string(1, completed.drive) + ":";
  if (completed.components.empty()) completed.key += '\\';
  for (const std::string& component : completed.components) {
    completed.key += '\\';
    completed.key += base::UpperCase(component);
  }
  if (length == Length::limited && completed.key.size() > kMaxCompletedLength) {
    BadName(error::kBadFileName, name, "Longer than 129 characters once completed");
  }
  return completed;
}

}  // namespace

CompletedName CompleteName(std::string_view name, Wildcards wildcards,
                           const std::string& currentDirectory) {
  return Complete(name, wildcards, Length::limited,
                  [&currentDirectory](char) { return currentDirectory; });
}

CompletedName CompleteName(std::string_view name, Wildcards wildcards, Length length) {
  return Complete(name, wildcards, length, DriveDirectory);
}

}  // namespace kormel::files
