/*
 * Turns a calendar date into text and works all other date pieces out of fixed positions in that
 * text. ComputeRunDate chains the two, and CalendarDateOf goes the other way, from the pieces back
 * to numbers. The digit loops skip whatever is not a digit instead of failing.
 */
#include "base/run_date.h"

#include <cstdio>

#include "platform/clock.h"

namespace kormel::base {

std::string CurrentDateText() { return DateTextOf(platform::Today()); }

std::string DateTextOf(const platform::CalendarDate& date) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", date.month, date.day, date.year);
  return text;
}

platform::CalendarDate CalendarDateOf(const RunDate& date) {
  platform::CalendarDate calendar;
  int year = 0;
  // The size is tested first because it is unsigned: for a text under four characters the
  // subtraction would wrap around, so the whole text is taken.
  for (char c : date.dateText.substr(date.dateText.size() < 4 ? 0 : date.dateText.size() - 4)) {
    if (c >= '0' && c <= '9') year = year * 10 + (c - '0');
  }
  int month = 0;
  for (char c : date.monthText) {
    if (c >= '0' && c <= '9') month = month * 10 + (c - '0');
  }
  calendar.year = year;
  calendar.month = month;
  calendar.day = date.dayOfMonth;
  return calendar;
}

RunDate RunDateFromText(const std::string& dateText) {
  RunDate date;
  date.dateText = dateText;
  date.monthText = dateText.substr(0, 2);
  // The text must have at least three characters, or substr throws std::out_of_range.
  date.dayText = dateText.substr(3, 2);
  date.yearText = dateText.substr(dateText.size() - 2);

  // The leap years are exactly these year texts; no other year counts.
  for (const char* leap : {"96", "00", "04", "08", "12"}) {
    if (date.yearText == leap) date.leapFlag = 1;
  }

  struct MonthBase {
    const char* month;
    int base;
  };
  // February has no leap term: the extra day is added from March on.
  static constexpr MonthBase kBases[] = {
      {"02", 31}, {"03", 59}, {"04", 90}, {"05", 120}, {"06", 151}, {"07", 181},
      {"08", 212}, {"09", 243}, {"10", 273}, {"11", 304}, {"12", 334}};
  int base = 0;
  for (const MonthBase& row : kBases) {
    // The February row is recognised by its base of 31. January has no row and keeps base 0. For
    // 03-01-1996 the base is 59 + 1 = 60, and day 1 makes it "061".
    if (date.monthText == row.month) base = row.base + (row.base == 31 ? 0 : date.leapFlag);
  }

  int day = 0;
  for (char c : date.dayText) {
    if (c >= '0' && c <= '9') day = day * 10 + (c - '0');
  }
  date.dayOfMonth = static_cast<std::int16_t>(day);
  date.dayOfYear = static_cast<std::int16_t>(base + day);

  // Room for the longest 16-bit value, "-32768", and its terminator.
  char number[8];
  std::snprintf(number, sizeof number, "%03d", date.dayOfYear);
  date.dayNumber = number;
  return date;
}

RunDate ComputeRunDate() { return RunDateFromText(CurrentDateText()); }

}  // namespace kormel::base
