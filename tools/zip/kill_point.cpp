/*
 * Reads the environment at each call and dies only when the whole name matches.
 */
#include "kill_point.hpp"

#include <cstdlib>
#include <cstring>

#include "posix_file.hpp"

namespace kzip {

void kill_point(const char* point) {
  const char* wanted = std::getenv("KORMEL_ZIP_KILL_AT");
  if (wanted != nullptr && std::strcmp(wanted, point) == 0) die_now();
}

}  // namespace kzip
