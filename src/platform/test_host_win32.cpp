// Windows: the process's environment block, which a started program
// inherits; Windows has no device that is always full.
#include "platform/test_host.h"

#include "platform/windows_api.h"
#include "platform/windows_text.h"

namespace kormel::platform {

// The constructor records the variable's present value in `saved_` before overwriting it, and the
// destructor replays that record. Overrides of one name must therefore end in reverse order of
// creation.
EnvironmentOverride::EnvironmentOverride(std::string_view name, const std::string& value)
    : name_(name) {
  const std::wstring wideName = windows::WideFromOem(name_);
  // With no buffer the size includes the terminator: "abc" gives 4, a variable set to nothing 1,
  // an unset one 0.
  const DWORD size = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
  if (size > 0) {
    std::wstring old(size, L'\0');
    const DWORD got = GetEnvironmentVariableW(wideName.c_str(), old.data(), size);
    // The second call's count leaves the terminator out, so "abc" shrinks from 4 to 3.
    old.resize(got);
    saved_ = windows::OemFromWide(old);
  }
  SetEnvironmentVariableW(wideName.c_str(), windows::WideFromOem(value).c_str());
}

EnvironmentOverride::~EnvironmentOverride() {
  const std::wstring wideName = windows::WideFromOem(name_);
  if (saved_) {
    SetEnvironmentVariableW(wideName.c_str(), windows::WideFromOem(*saved_).c_str());
  } else {
    // A null value removes the variable; an empty string would not express that.
    SetEnvironmentVariableW(wideName.c_str(), nullptr);
  }
}

std::string AlwaysFullFile() { return {}; }

}  // namespace kormel::platform
