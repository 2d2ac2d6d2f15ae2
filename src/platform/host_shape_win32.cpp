// Windows shape of the host's names: Windows' own drives, each with its
// current directory.
#include "platform/host_shape.h"

#include "platform/windows_api.h"

#include "platform/windows_text.h"

namespace kormel::platform {
namespace {

char UpperLetter(char drive) {
  return drive >= 'a' && drive <= 'z' ? static_cast<char>(drive - 'a' + 'A') : drive;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

HostFault CurrentDrive(char& drive) {
  drive = '\0';
  DWORD size = GetCurrentDirectoryW(0, nullptr);
  std::wstring current(size, L'\0');
  size = GetCurrentDirectoryW(size, current.data());
  if (size == 0 || size >= current.size()) return HostFault::noDevice;
  // The first characters say which drive: "D:\FIDO" (or a share, "\\server").
  const wchar_t letter = current[0];
  if (size < 2 || current[1] != L':' ||
      !((letter >= L'A' && letter <= L'Z') || (letter >= L'a' && letter <= L'z'))) {
    return HostFault::noDevice;
  }
  drive = UpperLetter(static_cast<char>(letter));
  return HostFault::none;
}

HostFault CheckDrive(char drive) {
  drive = UpperLetter(drive);
  if (drive < 'A' || drive > 'Z') return HostFault::noDevice;
  // Asked of the drive's root itself rather than of GetLogicalDrives, whose
  // list wine keeps from its start: a drive mapped since is there all the same.
  const wchar_t root[] = {static_cast<wchar_t>(drive), L':', L'\\', L'\0'};
  const UINT type = GetDriveTypeW(root);
  if (type == DRIVE_NO_ROOT_DIR || type == DRIVE_UNKNOWN) return HostFault::noDevice;
  if (GetVolumeInformationW(root, nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0)) {
    return HostFault::none;
  }
  switch (GetLastError()) {
    case ERROR_NOT_READY: return HostFault::noMedium;
    case ERROR_UNRECOGNIZED_VOLUME:
    case ERROR_UNRECOGNIZED_MEDIA: return HostFault::badMedium;
    default: return HostFault::none;  // the files themselves tell what else is wrong
  }
}

HostFault DriveCurrentDirectory(char drive, std::string& path) {
  path.clear();
  drive = UpperLetter(drive);
  if (drive < 'A' || drive > 'Z') return HostFault::noDevice;
  // "D:" alone is the current directory of drive D:, which Windows keeps for
  // every drive that has been used (the =D: entry of the environment).
  const wchar_t name[] = {static_cast<wchar_t>(drive), L':', L'\0'};
  DWORD size = GetFullPathNameW(name, 0, nullptr, nullptr);
  if (size == 0) return HostFault::noDevice;
  std::wstring full(size, L'\0');
  size = GetFullPathNameW(name, size, full.data(), nullptr);
  if (size == 0 || size >= full.size()) return HostFault::noDevice;
  full.resize(size);
  if (full.size() < 3 || full[1] != L':') return HostFault::noDevice;
  const std::string directory = windows::OemFromWide(full);
  // A current directory removed under the process would be a guess.
  if (GetFileAttributesW(windows::SystemPath(directory).c_str()) == INVALID_FILE_ATTRIBUTES) {
    return GetLastError() == ERROR_NOT_READY ? HostFault::noMedium : HostFault::noFile;
  }
  path = directory.substr(2);
  if (path.size() > 1 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
  return HostFault::none;
}

std::string DriveRoot(char drive) { return std::string(1, UpperLetter(drive)) + ":\\"; }

std::string SubdirectoryPath(const std::string& directory, std::string_view name) {
  std::string path = directory;
  path += name;
  path += '\\';
  return path;
}

std::size_t LeafStart(std::string_view path) {
  const std::size_t separator = path.find_last_of("\\/:");
  return separator == std::string_view::npos ? 0 : separator + 1;
}

char NameSeparator() { return '\\'; }

bool IsNetworkName(std::string_view name) {
  return name.size() >= 2 && IsSeparator(name[0]) && IsSeparator(name[1]);
}

bool IsDeviceName(std::string_view leaf) {
  // Windows looks at the name up to its first dot, trailing blanks not counted.
  std::string_view base = leaf.substr(0, leaf.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  std::string upper(base);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  for (std::string_view device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
    if (upper == device) return true;
  }
  return upper.size() == 4 && (upper.rfind("COM", 0) == 0 || upper.rfind("LPT", 0) == 0) &&
         upper[3] >= '1' && upper[3] <= '9';
}

}  // namespace kormel::platform
