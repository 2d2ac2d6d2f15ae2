/*
 * Ends the process on the spot when the environment names the point reached; otherwise does
 * nothing.
 */
#include "archive/kill_point.h"

#include <cstdlib>
#include <cstring>

#include "platform/process_self.h"

namespace kormel::archive {

void KillPoint(const char* point) {
  const char* wanted = std::getenv("KORMEL_ZIP_KILL_AT");
  if (wanted != nullptr && std::strcmp(wanted, point) == 0) platform::EndAtOnce();
}

}  // namespace kormel::archive
