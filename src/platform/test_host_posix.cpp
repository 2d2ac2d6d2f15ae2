// POSIX: setenv(3), and the device that is always full.
#include "platform/test_host.h"

#include <cstdlib>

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

std::string AlwaysFullFile() { return "/dev/full"; }

}  // namespace kormel::platform
