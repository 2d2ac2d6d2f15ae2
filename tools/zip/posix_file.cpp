/*
 * Wraps file descriptors in two move-only owners, so that a descriptor is closed once, by the last
 * object to hold it. Directory opens, creates, renames and removes names relative to its own
 * descriptor and hands out File objects, which do their reading and writing at explicit offsets
 * through one shared loop. Data written through a File is durable only after its sync, and a
 * created, renamed or removed name only after the sync of its Directory. The free functions at the
 * end serve paths, time stamps, temporary names and child processes.
 */
#include "posix_file.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "failure.hpp"

namespace kzip {

namespace {

[[noreturn]] void refuse(const std::string& what, const std::string& path, int error) {
  throw Failure(what + " " + path + ": " + std::strerror(error));
}

// Reads and writes a whole span, going on after short counts and signals.
template <typename Call>
void whole(Call call, std::uint64_t offset, std::size_t length, const char* what,
           const std::string& path) {
  std::size_t done = 0;
  while (done < length) {
    // One call moves at most 1 GiB, so 2.5 GiB takes at least three calls, each starting at offset
    // + done. A length of 0 makes no call at all.
    std::size_t step = std::min<std::size_t>(length - done, 1 << 30);
    ssize_t got = call(done, step, static_cast<off_t>(offset + done));
    if (got < 0) {
      // An interrupted call moved nothing, so the same step is tried again with done unchanged.
      if (errno == EINTR) continue;
      refuse(what, path, errno);
    }
    // Past the end of a file pread gives 0, not an error; without this throw the loop would never
    // end.
    if (got == 0) throw Failure(std::string(what) + " " + path + ": the file ends too soon");
    done += static_cast<std::size_t>(got);
  }
}

}  // namespace

File::File(File&& other) noexcept : fd_(other.fd_), path_(std::move(other.path_)) { other.fd_ = -1; }

File& File::operator=(File&& other) noexcept {
  // Without this test, moving a File onto itself would close the descriptor it goes on holding.
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    path_ = std::move(other.path_);
    other.fd_ = -1;
  }
  return *this;
}

File::~File() {
  if (fd_ >= 0) ::close(fd_);
}

File File::open_read(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) refuse("cannot open", path, errno);
  return File(fd, path);
}

FileFacts File::facts() const {
  struct stat st;
  if (::fstat(fd_, &st) != 0) refuse("cannot look at", path_, errno);
  FileFacts facts;
  facts.size = static_cast<std::uint64_t>(st.st_size);
  facts.modified = st.st_mtim.tv_sec;
  facts.modified_ns = st.st_mtim.tv_nsec;
  facts.mode = st.st_mode;
  facts.regular = S_ISREG(st.st_mode);
  return facts;
}

void File::read_at(std::uint64_t offset, std::span<std::uint8_t> into) const {
  // pread leaves the descriptor's own position alone, so several threads can read through one File
  // at once.
  whole([&](std::size_t done, std::size_t step, off_t at) { return ::pread(fd_, into.data() + done, step, at); },
        offset, into.size(), "cannot read", path_);
}

std::vector<std::uint8_t> File::read_range(std::uint64_t offset, std::uint64_t length) const {
  std::vector<std::uint8_t> bytes(length);
  read_at(offset, bytes);
  return bytes;
}

void File::write_at(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  whole([&](std::size_t done, std::size_t step, off_t at) { return ::pwrite(fd_, bytes.data() + done, step, at); },
        offset, bytes.size(), "cannot write", path_);
}

void File::truncate(std::uint64_t length) {
  while (::ftruncate(fd_, static_cast<off_t>(length)) != 0) {
    if (errno != EINTR) refuse("cannot set the length of", path_, errno);
  }
}

void File::sync() {
  if (::fsync(fd_) != 0) refuse("cannot flush", path_, errno);
}

void File::set_mode(std::uint32_t permissions) {
  // The mask drops the type bits, so the mode from facts() can be passed as it is: 0100644 becomes
  // 0644.
  if (::fchmod(fd_, permissions & 07777) != 0) refuse("cannot set the permissions of", path_, errno);
}

Directory::Directory(Directory&& other) noexcept : fd_(other.fd_), path_(std::move(other.path_)) {
  other.fd_ = -1;
}

Directory::~Directory() {
  if (fd_ >= 0) ::close(fd_);
}

Directory Directory::open(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) refuse("cannot open the directory", path, errno);
  return Directory(fd, path);
}

void Directory::lock() {
  // The lock belongs to this open descriptor and ends when it is closed, so the Directory must
  // outlive the work it protects.
  while (::flock(fd_, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    // A file system without locks cannot keep two runs apart; the caller can
    // still store the file the old way.
    throw Failure("cannot lock the directory " + path_ + ": " + std::strerror(errno), Outcome::not_in_place);
  }
}

std::vector<std::string> Directory::names() const {
  // closedir closes the descriptor given to fdopendir, so the listing uses a fresh one; fd_ and
  // the lock on it stay.
  int fd = ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) refuse("cannot read the directory", path_, errno);
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    int error = errno;
    ::close(fd);
    refuse("cannot read the directory", path_, error);
  }
  std::vector<std::string> names;
  errno = 0;
  while (dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
    // readdir returns null both at the end and on an error, and only errno tells them apart, so it
    // is cleared before each call.
    errno = 0;
  }
  int error = errno;
  ::closedir(dir);
  if (error != 0) refuse("cannot read the directory", path_, error);
  std::sort(names.begin(), names.end());
  return names;
}

bool Directory::holds(const std::string& name) const {
  struct stat st;
  // Links are not followed, so a dangling symbolic link still counts as a name in use.
  if (::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return true;
  if (errno == ENOENT) return false;
  refuse("cannot look at", path_of(name), errno);
}

std::string Directory::path_of(const std::string& name) const {
  return path_ == "/" ? "/" + name : path_ + "/" + name;
}

File Directory::open_read(const std::string& name) const {
  int fd = ::openat(fd_, name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) refuse("cannot open", path_of(name), errno);
  return File(fd, path_of(name));
}

File Directory::open_update(const std::string& name) const {
  int fd = ::openat(fd_, name.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) refuse("cannot open", path_of(name), errno);
  return File(fd, path_of(name));
}

File Directory::create(const std::string& name, std::uint32_t permissions) const {
  // The umask can still take bits away from these permissions; set_mode sets them exactly.
  int fd = ::openat(fd_, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, permissions & 07777);
  if (fd < 0) refuse("cannot create", path_of(name), errno);
  return File(fd, path_of(name));
}

void Directory::remove(const std::string& name) const {
  // A name already gone counts as removed, so a removal can be repeated.
  if (::unlinkat(fd_, name.c_str(), 0) != 0 && errno != ENOENT) refuse("cannot remove", path_of(name), errno);
}

void Directory::rename(const std::string& from, const std::string& to) const {
  // An existing file under the new name is replaced in one step, with no moment when that name is
  // missing.
  if (::renameat(fd_, from.c_str(), fd_, to.c_str()) != 0) refuse("cannot rename", path_of(from), errno);
}

void Directory::sync() const {
  if (::fsync(fd_) != 0) refuse("cannot flush the directory", path_, errno);
}

std::string resolved_path(const std::string& path) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return path;
  std::string result = resolved;
  std::free(resolved);
  return result;
}

LocalTime local_time(std::int64_t seconds) {
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  // A moment that cannot be converted gets the earliest date a DOS time stamp can hold.
  if (::localtime_r(&t, &tm) == nullptr) return {1980, 1, 1, 0, 0, 0};
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

std::string unique_suffix() {
  // Process 4711 gets 4711.0, then 4711.1; the atomic counter keeps threads from drawing the same
  // number.
  static std::atomic<unsigned> counter{0};
  return std::to_string(::getpid()) + "." + std::to_string(counter++);
}

int run_program(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  // The pointers borrow from arguments, which must hold at least the program's path, since argv[0]
  // is what gets started.
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawn returns its error number instead of setting errno.
  int error = ::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
  if (error != 0) throw Failure("cannot run " + arguments[0] + ": " + std::strerror(error));
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) throw Failure("cannot wait for " + arguments[0] + ": " + std::strerror(errno));
  }
  // A child ended by signal 9 gives 137, so a killed program never looks like a success.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void die_now() {
  ::raise(SIGKILL);
  // SIGKILL cannot be caught, so no destructor or cleanup runs; abort keeps the promise not to
  // return should raise fail.
  std::abort();
}

}  // namespace kzip
