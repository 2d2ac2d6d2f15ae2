#include "log/day_file_scope.h"

#include "base/day_count.h"

namespace kormel::log {
namespace {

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
  const std::int64_t daysBefore = base::DayCount(now.year, now.month, now.day) -
                                  base::DayCount(changed.year, changed.month, changed.day);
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
