// POSIX: the arguments are bytes already.
#include "platform/program_arguments.h"

namespace kormel::platform {

std::vector<std::string> ProgramArguments(int argc, const char* const* argv) {
  if (argc <= 1) return {};
  return std::vector<std::string>(argv + 1, argv + argc);
}

}  // namespace kormel::platform
