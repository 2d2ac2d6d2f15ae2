#include "platform/host_call_record.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace kormel::platform {
namespace {

HostCallRecord* current = nullptr;

std::string PathOfHandle(int fd) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char path[4096];
  const ssize_t n = readlink(link, path, sizeof path - 1);
  return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string("handle");
}

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

HostCallRecord::HostCallRecord() { current = this; }
HostCallRecord::~HostCallRecord() { current = nullptr; }

void NoteHostCall(const std::string& call) {
  if (current) current->calls_.push_back(call);
}

}  // namespace kormel::platform

// The C library's calls, as the test program sees them: these stand in front
// of the library's own, note the call, and hand it on.
extern "C" {

int fsync(int fd) {
  static auto next = kormel::platform::Next<int (*)(int)>("fsync");
  kormel::platform::NoteHostCall("sync " + kormel::platform::PathOfHandle(fd));
  return next(fd);
}

int rename(const char* from, const char* to) {
  static auto next = kormel::platform::Next<int (*)(const char*, const char*)>("rename");
  kormel::platform::NoteHostCall(std::string("rename ") + from + " " + to);
  return next(from, to);
}

int unlink(const char* path) {
  static auto next = kormel::platform::Next<int (*)(const char*)>("unlink");
  kormel::platform::NoteHostCall(std::string("remove ") + path);
  return next(path);
}

}  // extern "C"
