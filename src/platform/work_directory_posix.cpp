// POSIX implementation of the run's own directory and its names.
#include "platform/work_directory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix_faults.h"

namespace kormel::platform {

HostFault MakePrivateDirectory(const std::string& path) {
  // mkdir never follows a link at the name: a planted one makes it fail.
  if (mkdir(path.c_str(), 0700) == 0) return HostFault::none;
  const int err = errno;
  const HostFault fault = FaultOf(err);
  return err == EEXIST ? HostFault::other : fault;
}

HostFault RemoveEmptyDirectory(const std::string& path) {
  return rmdir(path.c_str()) == 0 ? HostFault::none : FaultOf(errno);
}

HostFault LinkFile(const std::string& from, const std::string& to) {
  // linkat without AT_SYMLINK_FOLLOW names the link itself, never its target.
  return linkat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 0) == 0 ? HostFault::none : FaultOf(errno);
}

HostFault SetModifiedTime(int handle, std::int64_t modifiedNs) {
  timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  std::int64_t seconds = modifiedNs / 1000000000;
  std::int64_t rest = modifiedNs % 1000000000;
  if (rest < 0) {
    rest += 1000000000;
    --seconds;
  }
  times[1].tv_sec = static_cast<time_t>(seconds);
  times[1].tv_nsec = static_cast<long>(rest);
  return futimens(handle, times) == 0 ? HostFault::none : FaultOf(errno);
}

}  // namespace kormel::platform
