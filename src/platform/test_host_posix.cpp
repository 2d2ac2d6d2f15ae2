// POSIX: setenv(3), and a file on a disk that is full.
#include "platform/test_host.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace kormel::platform {

EnvironmentOverride::EnvironmentOverride(std::string_view name, const std::string& value)
    : name_(name) {
  if (const char* old = std::getenv(name_.c_str())) saved_ = old;
  setenv(name_.c_str(), value.c_str(), 1);
}

EnvironmentOverride::~EnvironmentOverride() {
  if (saved_) {
    setenv(name_.c_str(), saved_->c_str(), 1);
  } else {
    unsetenv(name_.c_str());
  }
}

std::string AlwaysFullFile() {
  // A tmpfs of one page that a filler takes, mounted in a mount namespace
  // of this test process alone (each test runs as a process of its own):
  // a regular file there, and the temporary files created beside it, take
  // no byte. Where the process may not make one, there is none.
  static const std::string path = [] {
    // Mounted over a directory the tests never use, and seen only here: the
    // machine's own directory is left as it was.
    const char* dir = "/mnt";
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", dir, "tmpfs", 0, "size=4k,mode=0777") != 0) {
      return std::string();
    }
    const std::string filler = std::string(dir) + "/.filler";
    const int fd = open(filler.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return std::string();
    const char page[4096] = {};
    while (write(fd, page, sizeof page) > 0) {
    }
    close(fd);
    const std::string full = std::string(dir) + "/full";
    const int made = open(full.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (made < 0) return std::string();
    close(made);
    return full;
  }();
  return path;
}

}  // namespace kormel::platform
