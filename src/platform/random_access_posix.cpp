// POSIX implementation of the archiver's file primitives.
#include "platform/random_access.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>

#include "platform/recorded_fault.h"

namespace kormel::platform {
namespace {

int FlagsOf(Access access) {
  switch (access) {
    case Access::read: return O_RDONLY;
    case Access::write: return O_WRONLY;
    case Access::readWrite: return O_RDWR;
  }
  return O_RDONLY;
}

HostFault StatusOf(int handle, FileStatus& status) { return StatHandle(handle, status); }

bool Trusted(const struct stat& st) {
  return st.st_uid == geteuid() || st.st_uid == 0;
}

}  // namespace

HostFault WriteAt(int handle, std::uint64_t offset, const char* bytes, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    const std::size_t step = std::min<std::size_t>(count - done, std::size_t{1} << 30);
    const ssize_t n = pwrite(handle, bytes + done, step, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return RecordedFault(errno);
    }
    if (n == 0) return RecordedFault(ENOSPC);
    done += static_cast<std::size_t>(n);
  }
  return HostFault::none;
}

HostFault CutTo(int handle, std::uint64_t size) {
  return ftruncate(handle, static_cast<off_t>(size)) != 0 ? RecordedFault(errno) : HostFault::none;
}

HostFault TryLock(int handle) {
  while (flock(handle, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    return RecordedFault(errno == EWOULDBLOCK ? EAGAIN : errno);
  }
  return HostFault::none;
}

HostFault OpenPlainFile(const std::string& path, Access access, int& handle, FileStatus& status) {
  handle = -1;
  const int flags = FlagsOf(access) | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  int fd = open(path.c_str(), flags | O_NOFOLLOW);
  if (fd < 0 && errno == ELOOP) {
    // A link: followed only when it is the run's user's or root's, which is
    // told by the link itself, opened as such (no window to swap it).
    const int link = open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (link < 0) return RecordedFault(errno);
    struct stat st;
    const bool trusted = fstat(link, &st) == 0 && S_ISLNK(st.st_mode) && Trusted(st);
    if (!trusted) {
      close(link);
      return RecordedFault(EACCES);
    }
    char target[4096];
    const ssize_t length = readlinkat(link, "", target, sizeof target - 1);
    close(link);
    if (length < 0) return RecordedFault(errno);
    target[length] = '\0';
    std::string followed = target;
    if (followed.empty() || followed[0] != '/') {
      const std::size_t slash = path.find_last_of('/');
      if (slash != std::string::npos) followed = path.substr(0, slash + 1) + followed;
    }
    fd = open(followed.c_str(), flags | O_NOFOLLOW);
  }
  if (fd < 0) return RecordedFault(errno == ELOOP ? EACCES : errno);
  if (const HostFault fault = StatusOf(fd, status); fault != HostFault::none) {
    close(fd);
    return fault;
  }
  if (!status.isRegular) {
    close(fd);
    return RecordedFault(EACCES);
  }
  // Reads and writes of a regular file never wait anyway; the flag only kept
  // the open from waiting on a FIFO.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  handle = fd;
  return HostFault::none;
}

HostFault StatName(const std::string& path, FileStatus& status, bool& isLink) {
  status = FileStatus{};
  isLink = false;
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return RecordedFault(errno);
  isLink = S_ISLNK(st.st_mode);
  status.exists = true;
  status.isDirectory = S_ISDIR(st.st_mode);
  status.isRegular = S_ISREG(st.st_mode);
  status.readOnly = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
  status.size = static_cast<std::uint64_t>(st.st_size);
  status.modifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  status.device = st.st_dev;
  status.inode = st.st_ino;
  status.permissions = st.st_mode & 07777;
  status.owner = st.st_uid;
  status.group = st.st_gid;
  return HostFault::none;
}

HostFault CreatePrivate(const std::string& path, int& handle) {
  handle = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  return handle < 0 ? RecordedFault(errno) : HostFault::none;
}

HostFault CreatePrivateDirectory(const std::string& path) {
  return mkdir(path.c_str(), 0700) != 0 ? RecordedFault(errno) : HostFault::none;
}

HostFault RemoveDirectory(const std::string& path) {
  return rmdir(path.c_str()) != 0 ? RecordedFault(errno) : HostFault::none;
}

HostFault GiveOwnerAndMode(int handle, const FileStatus& like) {
  struct stat st;
  if (fstat(handle, &st) != 0) return RecordedFault(errno);
  if ((st.st_uid != like.owner || st.st_gid != like.group) && fchown(handle, like.owner, like.group) != 0)
    return RecordedFault(errno);
  if (fchmod(handle, like.permissions & 07777) != 0) return RecordedFault(errno);
  return HostFault::none;
}

std::uint32_t DefaultPermissions() {
  const mode_t mask = umask(022);
  umask(mask);
  return 0666 & ~mask;
}

bool OwnedByRunUserOrAdministrator(const FileStatus& status) {
  return status.owner == geteuid() || status.owner == 0;
}

HostFault RenameNoReplace(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return HostFault::none;
  if (errno == EEXIST) return RecordedFault(EAGAIN);
  if (errno != EINVAL && errno != ENOSYS) return RecordedFault(errno);
  // A file system without the flag: a hard link refuses an existing name too.
  if (link(from.c_str(), to.c_str()) != 0) return RecordedFault(errno == EEXIST ? EAGAIN : errno);
  return unlink(from.c_str()) != 0 ? RecordedFault(errno) : HostFault::none;
}

HostFault LinkFile(const std::string& from, const std::string& to) {
  return link(from.c_str(), to.c_str()) != 0 ? RecordedFault(errno) : HostFault::none;
}

std::string UniqueNamePart() {
  static std::atomic<unsigned> counter{0};
  unsigned random = 0;
  if (FILE* source = std::fopen("/dev/urandom", "rbe")) {
    if (std::fread(&random, sizeof random, 1, source) != 1) random = 0;
    std::fclose(source);
  }
  char text[64];
  std::snprintf(text, sizeof text, "%d.%u.%08x", static_cast<int>(getpid()), counter++, random);
  return text;
}

}  // namespace kormel::platform
