// What the unit tests need of the host that the program itself never does:
// an environment variable set for one test, and a file that is always full.
// Linked into the tests only.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kormel::platform {

/// Gives the environment variable `name` the value `value` while it lives,
/// and puts back what it was (or removes it) when it goes.
class EnvironmentOverride {
 public:
  EnvironmentOverride(std::string_view name, const std::string& value);
  ~EnvironmentOverride();
  EnvironmentOverride(const EnvironmentOverride&) = delete;
  EnvironmentOverride& operator=(const EnvironmentOverride&) = delete;

 private:
  std::string name_;
  std::optional<std::string> saved_;
};

/// The host path of a regular file that can be opened for output but
/// refuses every write as a full disk, on a file system of its own that
/// also refuses the bytes of files created beside it; empty where the host
/// cannot give the test one.
std::string AlwaysFullFile();

}  // namespace kormel::platform
