#include "log/day_file_scope.h"

namespace kormel::log {
namespace {

// Days since 1 March of the year 0 of the proleptic Gregorian calendar; only
// differences count.
std::int64_t DayCount(const platform::CalendarDate& date) {
  const std::int64_t year = date.month <= 2 ? date.year - 1 : date.year;
  const std::int64_t month = date.month <= 2 ? date.month + 9 : date.month - 3;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t yearOfEra = year - era * 400;
  const std::int64_t dayOfYear = (153 * month + 2) / 5 + date.day - 1;
  return era * 146097 + yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
}

// Whether the run's year, the last four characters of its date text, has a
// 29 February.
bool HasLeapDay(const base::RunDate& date) {
  if (date.dateText.size() < 4) return false;
  int year = 0;
  for (char c : date.dateText.substr(date.dateText.size() - 4)) {
    if (c < '0' || c > '9') return false;
    year = year * 10 + (c - '0');
  }
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

}  // namespace

bool WithinRunDay(const platform::CalendarDate& changed, const platform::CalendarDate& now,
                  const base::RunDate& date) {
  const std::int64_t daysBefore = DayCount(now) - DayCount(changed);
  if (daysBefore == 0) return true;
  return daysBefore == 1 && date.dayNumber == "060" && date.monthText == "03" &&
         date.dayOfMonth == 1 && HasLeapDay(date);
}

files::SameDayTest DayFileScope(const base::RunDate& date) {
  return [date](std::int64_t changedNs, std::int64_t nowNs) {
    return WithinRunDay(platform::LocalDateOf(changedNs), platform::LocalDateOf(nowNs), date);
  };
}

}  // namespace kormel::log
