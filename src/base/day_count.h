// Calendar dates as numbers of days, so that two dates can be subtracted.
#pragma once

#include <cstdint>

namespace kormel::base {

/// Days since 1 March of the year 0 of the proleptic Gregorian calendar for
/// `year`, `month` (1 to 12), `day`; only differences count.
inline std::int64_t DayCount(int year, int month, int day) {
  const std::int64_t y = month <= 2 ? year - 1 : year;
  const std::int64_t m = month <= 2 ? month + 9 : month - 3;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yearOfEra = y - era * 400;
  const std::int64_t dayOfYear = (153 * m + 2) / 5 + day - 1;
  return era * 146097 + yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
}

}  // namespace kormel::base
