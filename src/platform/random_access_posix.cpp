// POSIX implementation of the archiver's file primitives.
#include "platform/random_access.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/posix_faults.h"

namespace kormel::platform {

HostFault WriteAt(int handle, std::uint64_t offset, const char* bytes, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    // One call may write less than asked, so the loop goes on from `done`. Steps are capped at 1
    // GiB: 2.5 GiB takes at least three calls.
    const std::size_t step = std::min<std::size_t>(count - done, std::size_t{1} << 30);
    const ssize_t n = pwrite(handle, bytes + done, step, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return FaultOf(errno);
    }
    // No progress without an error would repeat forever; it is reported as a full disk.
    if (n == 0) return FaultOf(ENOSPC);
    done += static_cast<std::size_t>(n);
  }
  return HostFault::none;
}

HostFault CutTo(int handle, std::uint64_t size) {
  return ftruncate(handle, static_cast<off_t>(size)) != 0 ? FaultOf(errno) : HostFault::none;
}

HostFault TryLock(int handle) {
  while (flock(handle, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    // POSIX lets EWOULDBLOCK and EAGAIN be different numbers; folding them gives FaultOf a single
    // code for a held lock.
    return FaultOf(errno == EWOULDBLOCK ? EAGAIN : errno);
  }
  return HostFault::none;
}

HostFault ReopenHoldingLocks(int&, Access) {
  // A reader here never minds a writer: the handle and its lock stay.
  return HostFault::none;
}

HostFault StatName(const std::string& path, FileStatus& status, bool& isLink) {
  // Cleared first, so a failed call leaves no values from an earlier file.
  status = FileStatus{};
  isLink = false;
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return FaultOf(errno);
  isLink = S_ISLNK(st.st_mode);
  FillStatus(st, status);
  return HostFault::none;
}

HostFault CreatePrivate(const std::string& path, int& handle) {
  // O_EXCL with O_CREAT makes the existence check and the creation one step. The umask can only
  // take bits away from 0600.
  handle = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  return handle < 0 ? FaultOf(errno) : HostFault::none;
}

bool OwnedByRunUserOrAdministrator(const FileStatus& status) {
  // Compares with the effective user, the one whose rights new files are created under.
  return status.owner == geteuid() || status.owner == 0;
}

}  // namespace kormel::platform
