// The moment of a local time, as the C library reckons it on either host:
// mktime with the rules of that date, summer time found by the library.
#include <ctime>

#include "platform/process_self.h"

namespace kormel::platform {

std::int64_t MomentOfLocalTime(const LocalTime& time) {
  std::tm tm{};
  tm.tm_year = time.year - 1900;
  tm.tm_mon = time.month - 1;
  tm.tm_mday = time.day;
  tm.tm_hour = time.hour;
  tm.tm_min = time.minute;
  tm.tm_sec = time.second;
  tm.tm_isdst = -1;
  return static_cast<std::int64_t>(std::mktime(&tm));
}

}  // namespace kormel::platform
