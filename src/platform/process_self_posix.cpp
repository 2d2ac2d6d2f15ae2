// POSIX (Linux) implementation of what the process may use of the machine.
#include "platform/process_self.h"

#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <string>

namespace kormel::platform {
namespace {

// The processors a cgroup v2 quota grants, rounded up; 0 for no quota. Each
// cgroup from the process's own up to the root may set one: the smallest holds.
unsigned QuotaProcessors() {
  std::ifstream membership("/proc/self/cgroup");
  std::string line, group;
  while (std::getline(membership, line)) {
    if (line.rfind("0::", 0) == 0) group = line.substr(3);
  }
  if (group.empty()) return 0;
  unsigned least = 0;
  for (;;) {
    std::ifstream limit("/sys/fs/cgroup" + group + "/cpu.max");
    std::string quota;
    long long period = 0;
    if (limit >> quota >> period && quota != "max" && period > 0) {
      const long long granted = std::stoll(quota);
      const unsigned count = static_cast<unsigned>(std::max(1LL, (granted + period - 1) / period));
      least = least == 0 ? count : std::min(least, count);
    }
    if (group.empty() || group == "/") break;
    const std::size_t slash = group.find_last_of('/');
    group = slash == 0 || slash == std::string::npos ? "/" : group.substr(0, slash);
  }
  return least;
}

}  // namespace

unsigned UsableProcessors() {
  unsigned count = 0;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) count = static_cast<unsigned>(CPU_COUNT(&set));
  if (count == 0) count = static_cast<unsigned>(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
  try {
    if (const unsigned quota = QuotaProcessors(); quota != 0) count = std::min(count, quota);
  } catch (...) {
    // A quota file that does not read as numbers sets no quota.
  }
  return std::max(1u, count);
}

void EndAtOnce() {
  kill(getpid(), SIGKILL);
  _exit(137);
}

LocalTime LocalTimeOf(std::int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  if (localtime_r(&t, &tm) == nullptr) return {};
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

}  // namespace kormel::platform
