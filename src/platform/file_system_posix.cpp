// POSIX implementation of the file primitives.
#include "platform/file_system.h"
#include "platform/posix_faults.h"
#include "platform/safe_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace kormel::platform {
namespace {

// The sort and the code of the latest refusal, for the words of ReasonOf.
HostFault latestFault = HostFault::none;
int latestCode = 0;

HostFault SortOf(int err) {
  switch (err) {
    case 0: return HostFault::none;
    case ENOENT: return HostFault::noFile;
    case ENOTDIR: return HostFault::noDirectory;
    case EACCES:
    case EPERM:
    case EISDIR: return HostFault::accessDenied;
    case EROFS:
    case ETXTBSY:
    case EAGAIN: return HostFault::locked;
    case EMFILE:
    case ENFILE: return HostFault::noHandles;
    case ENOSPC:
    case EDQUOT: return HostFault::noSpace;
    case EIO: return HostFault::deviceFailure;
    case ENXIO:
    case ENODEV: return HostFault::noDevice;
    case ENOMEDIUM: return HostFault::noMedium;
    case EMEDIUMTYPE: return HostFault::badMedium;
    case ENAMETOOLONG: return HostFault::nameTooLong;
    case ENOMEM: return HostFault::noMemory;
    default: return HostFault::other;
  }
}

}  // namespace

HostFault FaultOf(int err) {
  latestFault = SortOf(err);
  latestCode = err;
  return latestFault;
}

namespace {

// A fault concluded here, not reported by the host: ReasonOf has its words.
HostFault Concluded(HostFault fault) {
  latestFault = fault;
  latestCode = 0;
  return fault;
}

// The code whose words stand for a fault of this kind.
int CodeOfKind(HostFault fault) {
  switch (fault) {
    case HostFault::none: return 0;
    case HostFault::noDirectory:
    case HostFault::noFile: return ENOENT;
    case HostFault::accessDenied: return EACCES;
    case HostFault::locked: return EROFS;
    case HostFault::noHandles: return EMFILE;
    case HostFault::noSpace: return ENOSPC;
    case HostFault::deviceFailure: return EIO;
    case HostFault::noDevice: return ENODEV;
    case HostFault::noMedium: return ENOMEDIUM;
    case HostFault::badMedium: return EMEDIUMTYPE;
    case HostFault::nameTooLong: return ENAMETOOLONG;
    case HostFault::noMemory: return ENOMEM;
    case HostFault::notRegular: return ENXIO;
    case HostFault::foreignLink: return ELOOP;
    case HostFault::other: return EINVAL;
  }
  return EINVAL;
}


int FlagsOf(Access access) {
  switch (access) {
    case Access::read: return O_RDONLY;
    case Access::write: return O_WRONLY;
    case Access::readWrite: return O_RDWR;
  }
  return O_RDONLY;
}

}  // namespace

void FillStatus(const struct stat& st, FileStatus& status) {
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
}

std::string ReasonOf(HostFault fault) {
  if (fault == HostFault::notRegular) return "Not a regular file (a FIFO, socket or device)";
  if (fault == HostFault::foreignLink) return "A symbolic link that another user owns";
  return std::strerror(fault == latestFault && latestCode != 0 ? latestCode : CodeOfKind(fault));
}

// No write permission bit at all: read-only for root too.
std::string_view ReadOnlyReason() { return "Read-only (no write permission bit set)"; }

HostFault FaultOfHostCode(unsigned long code) { return FaultOf(static_cast<int>(code)); }

HostFault StatPath(const std::string& path, FileStatus& status) {
  status = FileStatus{};
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return FaultOf(errno);
  FillStatus(st, status);
  return HostFault::none;
}

HostFault StatHandle(int handle, FileStatus& status) {
  status = FileStatus{};
  struct stat st;
  if (fstat(handle, &st) != 0) return FaultOf(errno);
  FillStatus(st, status);
  return HostFault::none;
}

HostFault ListDirectory(const std::string& path, std::vector<DirectoryEntry>& entries) {
  entries.clear();
  DIR* dir = opendir(path.c_str());
  if (!dir) return FaultOf(errno);
  while (struct dirent* ent = readdir(dir)) {
    std::string name = ent->d_name;
    if (name == "." || name == "..") continue;
    DirectoryEntry entry{name, false, false, name.front() == '.'};
    struct stat st;
    if (fstatat(dirfd(dir), ent->d_name, &st, 0) == 0) {
      entry.isRegular = S_ISREG(st.st_mode);
      entry.isDirectory = S_ISDIR(st.st_mode);
    }
    entries.push_back(std::move(entry));
  }
  closedir(dir);
  std::sort(entries.begin(), entries.end(),
            [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
  return HostFault::none;
}

HostFault CurrentDirectory(std::string& path) {
  std::string buffer(PATH_MAX, '\0');
  if (!getcwd(buffer.data(), buffer.size())) {
    path.clear();
    return FaultOf(errno == ERANGE ? ENAMETOOLONG : errno);
  }
  buffer.resize(buffer.find('\0'));
  path = std::move(buffer);
  return HostFault::none;
}

// How many links one name may lead through, as the kernel allows.
constexpr int kMostLinks = 40;

HostFault FollowOwnLinks(const std::string& path, std::string& target) {
  target = path;
  for (int step = 0; step <= kMostLinks; ++step) {
    // The link is looked at through a handle of its own, so that its owner
    // and its text are those of one and the same link.
    const int at = open(target.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (at < 0) return FaultOf(errno);
    struct stat st;
    if (fstat(at, &st) != 0) {
      const int err = errno;
      close(at);
      return FaultOf(err);
    }
    if (!S_ISLNK(st.st_mode)) {
      close(at);
      return HostFault::none;
    }
    if (st.st_uid != geteuid() && st.st_uid != 0) {
      close(at);
      return Concluded(HostFault::foreignLink);
    }
    std::string text(PATH_MAX, '\0');
    const ssize_t length = readlinkat(at, "", text.data(), text.size());
    const int err = errno;
    close(at);
    if (length < 0) return FaultOf(err);
    if (static_cast<std::size_t>(length) >= text.size()) return FaultOf(ENAMETOOLONG);
    text.resize(static_cast<std::size_t>(length));
    if (text.empty()) return FaultOf(ENOENT);
    if (text.front() != '/') {
      const std::size_t slash = target.rfind('/');
      text = (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + text;
    }
    target = std::move(text);
  }
  return FaultOf(ELOOP);
}

HostFault OpenExisting(const std::string& path, Access access, int& handle) {
  handle = -1;
  std::string name = path;
  for (int step = 0; step <= kMostLinks; ++step) {
    std::string target;
    HostFault fault = FollowOwnLinks(name, target);
    if (fault != HostFault::none) return fault;
    // A link put at the followed name meanwhile is refused here, and then
    // looked at like the first one: nothing is opened through a link that
    // was not checked.
    const int fd = open(target.c_str(), FlagsOf(access) | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      if (errno == ELOOP) {
        name = std::move(target);
        continue;
      }
      // A FIFO without a reader, opened for writing, or a device without its unit.
      if (errno == ENXIO || errno == ENODEV) {
        return Concluded(HostFault::notRegular);
      }
      return FaultOf(errno);
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
      const int err = errno;
      close(fd);
      return FaultOf(err);
    }
    if (!S_ISREG(st.st_mode)) {
      close(fd);
      if (S_ISDIR(st.st_mode)) return FaultOf(EISDIR);
      return Concluded(HostFault::notRegular);
    }
    // Reads and writes of a regular file never block; the flag only kept a
    // FIFO's open from waiting, and is dropped so that no call sees EAGAIN.
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) {
      // Left on when the host refuses: a regular file pays it no heed.
      if (fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
      }
    }
    handle = fd;
    return HostFault::none;
  }
  return FaultOf(ELOOP);
}

HostFault CreateNew(const std::string& path, Access access, int& handle) {
  handle = open(path.c_str(), FlagsOf(access) | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  return handle < 0 ? FaultOf(errno) : HostFault::none;
}

HostFault ReadBlock(int handle, char* buffer, std::size_t capacity, std::size_t& got) {
  for (;;) {
    ssize_t n = read(handle, buffer, capacity);
    if (n >= 0) {
      got = static_cast<std::size_t>(n);
      return HostFault::none;
    }
    if (errno != EINTR) {
      got = 0;
      return FaultOf(errno);
    }
  }
}

HostFault ReadAt(int handle, std::uint64_t offset, char* buffer, std::size_t count,
                 std::size_t& got) {
  got = 0;
  while (got < count) {
    ssize_t n = pread(handle, buffer + got, count - got, static_cast<off_t>(offset + got));
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return FaultOf(errno);
    }
    got += static_cast<std::size_t>(n);
  }
  return HostFault::none;
}

HostFault WriteAll(int handle, const char* bytes, std::size_t count, std::size_t& stored) {
  stored = 0;
  while (stored < count) {
    ssize_t n = write(handle, bytes + stored, count - stored);
    if (n < 0) {
      if (errno == EINTR) continue;
      return FaultOf(errno);
    }
    if (n == 0) return FaultOf(ENOSPC);  // a short count: the disk is full
    stored += static_cast<std::size_t>(n);
  }
  return HostFault::none;
}

HostFault SeekTo(int handle, std::uint64_t offset) {
  return lseek(handle, static_cast<off_t>(offset), SEEK_SET) < 0 ? FaultOf(errno) : HostFault::none;
}

HostFault CutToStart(int handle) {
  // A device or a pipe holds nothing to cut, and cannot be cut or sought.
  struct stat st;
  if (fstat(handle, &st) != 0) return FaultOf(errno);
  if (!S_ISREG(st.st_mode)) return HostFault::none;
  if (ftruncate(handle, 0) != 0) return FaultOf(errno);
  return SeekTo(handle, 0);
}

HostFault ReserveSpace(int handle, std::uint64_t size) {
  return fallocate(handle, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) != 0 ? FaultOf(errno)
                                                                                 : HostFault::none;
}

HostFault GiveBackReserve(int handle) {
  struct stat st;
  if (fstat(handle, &st) != 0) return FaultOf(errno);
  return ftruncate(handle, st.st_size) != 0 ? FaultOf(errno) : HostFault::none;
}

HostFault ShareBlocks(int from, int to, std::uint64_t offset, std::uint64_t count,
                      std::uint64_t& shared) {
  shared = 0;
  // The blocks are shared in the file system's units; st_blksize is one of
  // them or a multiple.
  struct stat st;
  if (fstat(to, &st) != 0 || st.st_blksize <= 0) return HostFault::other;
  const auto unit = static_cast<std::uint64_t>(st.st_blksize);
  if (offset % unit != 0) return HostFault::other;
  const std::uint64_t whole = count / unit * unit;
  if (whole == 0) return HostFault::none;
  // FICLONERANGE shares or refuses (EOPNOTSUPP on ext4 and tmpfs, EXDEV
  // across file systems, EINVAL where the blocks do not line up); unlike
  // copy_file_range it never falls back on copying in the kernel, which
  // would cost as much as writing the bytes.
  file_clone_range range{};
  range.src_fd = from;
  range.src_offset = offset;
  range.src_length = whole;
  range.dest_offset = offset;
  if (ioctl(to, FICLONERANGE, &range) != 0) return HostFault::other;
  shared = whole;
  return HostFault::none;
}

HostFault CloseHandle(int handle) {
  return close(handle) != 0 && errno != EINTR ? FaultOf(errno) : HostFault::none;
}

HostFault SyncPath(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return FaultOf(errno);
  HostFault fault = fsync(fd) != 0 && errno != EINVAL ? FaultOf(errno) : HostFault::none;
  close(fd);
  return fault;
}

HostFault SyncHandle(int handle) {
  return fsync(handle) != 0 && errno != EINVAL ? FaultOf(errno) : HostFault::none;
}

HostFault RemoveFile(const std::string& path) {
  return unlink(path.c_str()) != 0 ? FaultOf(errno) : HostFault::none;
}

HostFault RenameOver(const std::string& from, const std::string& to) {
  return rename(from.c_str(), to.c_str()) != 0 ? FaultOf(errno) : HostFault::none;
}

HostFault ResolvePath(const std::string& path, std::string& resolved) {
  char* real = realpath(path.c_str(), nullptr);
  if (!real) {
    resolved.clear();
    return FaultOf(errno);
  }
  resolved = real;
  free(real);
  return HostFault::none;
}

HostFault CheckWritable(const std::string& path) {
  return faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 ? FaultOf(errno)
                                                                 : HostFault::none;
}

}  // namespace kormel::platform
