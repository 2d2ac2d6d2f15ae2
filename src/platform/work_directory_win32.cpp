// Windows implementation of the run's own directory and its names. The
// folder's inherited access list holds for what is made in it.
#include "platform/work_directory.h"

#include "platform/windows_files.h"
#include "platform/windows_text.h"

namespace kormel::platform {

using windows::WideFromOem;
namespace {

// The time from FILETIME's start in 1601 to the Unix epoch in 1970, in steps of 100 ns.
constexpr std::int64_t kEpochSteps = 116444736000000000;

}  // namespace

HostFault MakePrivateDirectory(const std::string& path) {
  if (CreateDirectoryW(WideFromOem(path).c_str(), nullptr)) return HostFault::none;
  const DWORD error = GetLastError();
  // Called for a taken name too, because FaultOf also keeps the code as the latest refusal's; only
  // the returned fault is replaced by `other`.
  const HostFault fault = FaultOf(error);
  return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? HostFault::other : fault;
}

HostFault RemoveEmptyDirectory(const std::string& path) {
  return RemoveDirectoryW(WideFromOem(path).c_str()) ? HostFault::none : LastFault();
}

HostFault LinkFile(const std::string& from, const std::string& to) {
  // CreateHardLinkW takes the new name first, the reverse of this function's order.
  return CreateHardLinkW(WideFromOem(to).c_str(), WideFromOem(from).c_str(), nullptr) ? HostFault::none
                                                                                      : LastFault();
}

HostFault SetModifiedTime(int handle, std::int64_t modifiedNs) {
  // One second after the epoch, 1000000000 ns, is 10000000 steps and gives 116444736010000000.
  // What is left below 100 ns is dropped.
  const std::int64_t steps = modifiedNs / 100 + kEpochSteps;
  FILETIME when;
  when.dwLowDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(steps) & 0xFFFFFFFFu);
  when.dwHighDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(steps) >> 32);
  // The two nulls leave the creation and access times as they are.
  return SetFileTime(HandleOf(handle), nullptr, nullptr, &when) ? HostFault::none : LastFault();
}

}  // namespace kormel::platform
