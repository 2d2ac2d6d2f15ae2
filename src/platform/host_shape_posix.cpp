// POSIX shape of the host's names: one drive, C:, the root of the file system.
#include "platform/host_shape.h"

namespace kormel::platform {

HostFault CurrentDrive(char& drive) {
  drive = 'C';
  return HostFault::none;
}

HostFault CheckDrive(char drive) {
  return drive == 'C' || drive == 'c' ? HostFault::none : HostFault::noDevice;
}

HostFault DriveCurrentDirectory(char drive, std::string& path) {
  // Emptied before the drive is checked, so a refused letter such as D leaves no earlier path in
  // the caller's string.
  path.clear();
  if (CheckDrive(drive) != HostFault::none) return HostFault::noDevice;
  return CurrentDirectory(path);
}

std::string DriveRoot(char) { return "/"; }

std::string SubdirectoryPath(const std::string& directory, std::string_view name) {
  // No separator is added in front of the name, so the directory must already end in one: "/" and
  // "srv" give "/srv/".
  std::string path = directory;
  path += name;
  path += '/';
  return path;
}

std::size_t LeafStart(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  // In "/srv/fido" the last slash is at 4, so the leaf starts at 5.
  return slash == std::string_view::npos ? 0 : slash + 1;
}

char NameSeparator() { return '/'; }

bool IsNetworkName(std::string_view) { return false; }

bool IsDeviceName(std::string_view) { return false; }

}  // namespace kormel::platform
