// Windows: the arguments from the wide command line, in the OEM code page.
#include "platform/program_arguments.h"

#include "platform/windows_api.h"

#include <shellapi.h>

#include "platform/windows_text.h"

namespace kormel::platform {

std::vector<std::string> ProgramArguments(int argc, const char* const* argv) {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) {
    // Not to be had: the C library's reading, right for every ASCII name.
    return argc <= 1 ? std::vector<std::string>{} : std::vector<std::string>(argv + 1, argv + argc);
  }
  std::vector<std::string> arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(windows::OemFromWide(wide[i]));
  LocalFree(wide);
  return arguments;
}

}  // namespace kormel::platform
