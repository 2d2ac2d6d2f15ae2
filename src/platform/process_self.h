// What the process may use of the machine, and its sudden end: the few
// things the archiver asks of the host about itself.
#pragma once

#include <cstdint>

namespace kormel::platform {

/// The processors this process may run on at once: those of its CPU
/// affinity, fewer when a CPU quota (a cgroup's cpu.max on Linux) grants
/// less time than that; at least 1.
unsigned UsableProcessors();

/// Ends the process at once, as a kill or a power cut would, with nothing
/// flushed or cleaned up: for the kill points of the tests.
[[noreturn]] void EndAtOnce();

/// The local time of a moment (seconds since the epoch), TZ honoured.
struct LocalTime {
  int year = 1980;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
};
LocalTime LocalTimeOf(std::int64_t seconds);

/// The moment (seconds since the epoch) that a local time stands for, by
/// the rules of that date (summer time or not).
std::int64_t MomentOfLocalTime(const LocalTime& time);

}  // namespace kormel::platform
