// Windows implementation of what the process may use of the machine.
#include "platform/process_self.h"

#include "platform/windows_api.h"

#include <bit>
#include <ctime>

namespace kormel::platform {

unsigned UsableProcessors() {
  DWORD_PTR process = 0, system = 0;
  unsigned count = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system))
    count = static_cast<unsigned>(std::popcount(static_cast<unsigned long long>(process)));
  // A job object's CPU rate limit is left to the scheduler: it slows the
  // threads, it does not take processors away.
  return count == 0 ? 1 : count;
}

void EndAtOnce() {
  TerminateProcess(GetCurrentProcess(), 137);
  ExitProcess(137);
}

LocalTime LocalTimeOf(std::int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  if (localtime_s(&tm, &t) != 0) return {};
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

}  // namespace kormel::platform
