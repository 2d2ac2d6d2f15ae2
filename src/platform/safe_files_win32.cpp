// Windows implementation of temporary files, their liveness lock, the sweep
// of dead ones and the owner of a reparse point.
#include "platform/safe_files.h"

#include "platform/windows_api.h"

#include <aclapi.h>

#include <vector>

#include "platform/host_shape.h"
#include "platform/temporary_names.h"
#include "platform/windows_files.h"
#include "platform/windows_text.h"

namespace kormel::platform {
namespace {

constexpr int kTries = 16;

bool TakeLock(HANDLE handle) {
  return TakeLivenessLock(handle, kTemporaryLockHigh, kTemporaryLockLow);
}

std::uint64_t UniqueNumber() {
  static std::uint64_t count = 0;
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  FILETIME time{};
  GetSystemTimeAsFileTime(&time);
  // A clash only costs another try: the create is exclusive.
  return (static_cast<std::uint64_t>(now.QuadPart) * 0x9e3779b97f4a7c15u) ^
         (static_cast<std::uint64_t>(time.dwLowDateTime) << 32) ^
         (static_cast<std::uint64_t>(GetCurrentProcessId()) << 16) ^ ++count;
}

// The SID of the account this process runs as; empty when it cannot be had.
std::vector<BYTE> RunUser() {
  std::vector<BYTE> user;
  HANDLE token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return user;
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<BYTE> buffer(size);
  if (size > 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
    const PSID sid = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
    user.assign(static_cast<BYTE*>(sid), static_cast<BYTE*>(sid) + GetLengthSid(sid));
  }
  ::CloseHandle(token);
  return user;
}

}  // namespace

HostFault CheckLinkOwner(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) return LastFault();
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return HostFault::none;
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                      nullptr, &descriptor) != ERROR_SUCCESS) {
    return HostFault::foreignLink;
  }
  static const std::vector<BYTE> user = RunUser();
  const bool trusted = owner != nullptr &&
                       ((!user.empty() && EqualSid(owner, const_cast<BYTE*>(user.data()))) ||
                        IsWellKnownSid(owner, WinBuiltinAdministratorsSid) ||
                        IsWellKnownSid(owner, WinLocalSystemSid));
  LocalFree(descriptor);
  return trusted ? HostFault::none : HostFault::foreignLink;
}

HostFault CreateTemporaryBeside(const std::string& path, TemporaryFile& temp) {
  temp = TemporaryFile{};
  const std::size_t leafStart = LeafStart(path);
  const std::string directory = path.substr(0, leafStart);
  const std::string leaf = path.substr(leafStart);
  HostFault fault = HostFault::other;
  for (int attempt = 0; attempt < kTries; ++attempt) {
    const std::string candidate = directory + TemporaryLeaf(leaf, UniqueNumber());
    HANDLE handle;
    // CREATE_NEW never opens what stands at the name, a reparse point included.
    fault = Open(candidate, GENERIC_READ | GENERIC_WRITE, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, handle);
    if (fault != HostFault::none) {
      const DWORD error = GetLastError();
      if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
      return fault;
    }
    if (!TakeLock(handle)) {
      fault = LastFault();
      ::CloseHandle(handle);
      // The lock's refusal is the one to report.
      Disregard(RemoveFile(candidate));
      return fault;
    }
    temp.path = candidate;
    temp.handle = Keep(handle);
    return HostFault::none;
  }
  return fault;
}

void RemoveDeadTemporaries(const std::string& path) {
  const std::size_t leafStart = LeafStart(path);
  const std::string directory = path.substr(0, leafStart);
  const std::string stem(StemOf(std::string_view(path).substr(leafStart)));
  std::vector<DirectoryEntry> entries;
  if (ListDirectory(directory.empty() ? std::string(".") : directory, entries) != HostFault::none) {
    return;
  }
  for (const DirectoryEntry& entry : entries) {
    if (!entry.isRegular || !IsTemporaryLeafOf(entry.name, stem)) continue;
    HANDLE handle;
    if (Open(directory + entry.name, GENERIC_READ | DELETE | READ_CONTROL, OPEN_EXISTING,
             FILE_FLAG_OPEN_REPARSE_POINT, handle) != HostFault::none) {
      continue;
    }
    BY_HANDLE_FILE_INFORMATION info;
    // Dead when no live run holds its lock; removed through the very handle
    // that was looked at. A reparse point is never one of the run's files.
    if (GetFileInformationByHandle(handle, &info) &&
        (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) == 0 &&
        TakeLock(handle)) {
      FILE_DISPOSITION_INFO gone{TRUE};
      // A leftover that cannot go stays; a new name never clashes with it.
      SetFileInformationByHandle(handle, FileDispositionInfo, &gone, sizeof gone);
    }
    ::CloseHandle(handle);
  }
}

HostFault GiveOwnerOf(int, const FileStatus&) {
  // A file created in a folder gets the folder's inherited access list and
  // belongs to whoever made it, as every new file there does.
  return HostFault::none;
}

HostFault GiveAccessOf(int, const FileStatus&) {
  // The read-only attribute, the only one of the old file's that speaks of
  // access, refused the replacement before it began.
  return HostFault::none;
}

HostFault FollowOwnLinks(const std::string& path, std::string& target) {
  target.clear();
  HANDLE handle;
  HostFault fault = Open(path, FILE_READ_ATTRIBUTES | READ_CONTROL, OPEN_EXISTING,
                         FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, handle);
  if (fault != HostFault::none) return fault;
  fault = CheckLinkOwner(handle);
  ::CloseHandle(handle);
  if (fault != HostFault::none) return fault;
  return ResolvePath(path, target);
}

}  // namespace kormel::platform
