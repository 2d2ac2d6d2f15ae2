// POSIX implementation of temporary files, their liveness lock and the
// sweep of dead ones.
#include "platform/safe_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "platform/host_shape.h"
#include "platform/posix_faults.h"
#include "platform/temporary_names.h"

namespace kormel::platform {
namespace {

// Tries before a directory full of taken names counts as refusing.
constexpr int kTries = 16;

std::uint64_t UniqueNumber() {
  std::uint64_t number = 0;
  if (getrandom(&number, sizeof number, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof number)) {
    return number;
  }
  // Without the kernel's randomness a clash is only likelier, never harmful:
  // the create is exclusive and tried again.
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return (static_cast<std::uint64_t>(now.tv_nsec) << 20) ^ static_cast<std::uint64_t>(now.tv_sec) ^
         (static_cast<std::uint64_t>(getpid()) << 40);
}

bool OwnedByRunOrRoot(const struct stat& st) { return st.st_uid == geteuid() || st.st_uid == 0; }

}  // namespace

HostFault CreateTemporaryBeside(const std::string& path, TemporaryFile& temp) {
  temp = TemporaryFile{};
  const std::size_t leafStart = LeafStart(path);
  const std::string directory = path.substr(0, leafStart);
  const std::string leaf = path.substr(leafStart);
  int err = EEXIST;
  for (int attempt = 0; attempt < kTries && err == EEXIST; ++attempt) {
    const std::string candidate = directory + TemporaryLeaf(leaf, UniqueNumber());
    // Exclusive, and so never through a link; no access for others from the
    // first moment (the umask can only take more away).
    const int fd = open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      err = errno;
      continue;
    }
    // The lock says "alive" to the next run's sweep for as long as this
    // handle is open: the kernel lets it go when the process dies.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      err = errno;
      close(fd);
      unlink(candidate.c_str());
      return FaultOf(err);
    }
    temp.path = candidate;
    temp.handle = fd;
    return HostFault::none;
  }
  return FaultOf(err);
}

void RemoveDeadTemporaries(const std::string& path) {
  const std::size_t leafStart = LeafStart(path);
  const std::string directory = leafStart == 0 ? std::string(".") : path.substr(0, leafStart);
  const std::string stem(StemOf(std::string_view(path).substr(leafStart)));
  DIR* dir = opendir(directory.c_str());
  if (!dir) return;
  const int dirFd = dirfd(dir);
  while (const struct dirent* entry = readdir(dir)) {
    if (!IsTemporaryLeafOf(entry->d_name, stem)) continue;
    const int fd = openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st;
    struct stat now;
    // Dead when no one holds its lock; and still the same file at the name
    // once the lock is had, so that what is removed is what was looked at.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && OwnedByRunOrRoot(st) &&
        flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        fstatat(dirFd, entry->d_name, &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == st.st_dev &&
        now.st_ino == st.st_ino) {
      // A leftover that cannot go stays; a new name never clashes with it.
      if (unlinkat(dirFd, entry->d_name, 0) != 0) {
      }
    }
    close(fd);
  }
  closedir(dir);
}

HostFault GiveOwnerOf(int handle, const FileStatus& like) {
  struct stat st;
  if (fstat(handle, &st) != 0) return FaultOf(errno);
  if (st.st_uid == like.owner && st.st_gid == like.group) return HostFault::none;
  return fchown(handle, like.owner, like.group) != 0 ? FaultOf(errno) : HostFault::none;
}

HostFault GiveAccessOf(int handle, const FileStatus& like) {
  mode_t mode = static_cast<mode_t>(like.permissions);
  if (!like.exists) {
    // The umask can be read only by setting it; it is put back at once.
    const mode_t mask = umask(022);
    umask(mask);
    mode = 0666 & ~mask;
  }
  return fchmod(handle, mode) != 0 ? FaultOf(errno) : HostFault::none;
}

}  // namespace kormel::platform
