/*
 * Writes the run's date as text for the environment, reads it back, and works out a date when that
 * text is of no use. ArchiverRunDate ties the parts together: it tries the variable's value, then
 * the day number in the file name, then the day copy's time. Dates found on the way are calendar
 * dates, turned into run dates through their date text, so the day number is always derived in one
 * place.
 */
#include "files/run_date_variable.h"

#include <cstdio>

#include "platform/interpreter.h"

namespace kormel::files {
namespace {

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// The value of exactly `count` decimal digits at `at`; -1 when they are not.
int Digits(std::string_view text, std::size_t at, std::size_t count) {
  // Does not check the length: the caller must make sure that `count` characters follow `at`.
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

platform::CalendarDate DayBefore(platform::CalendarDate date) {
  if (date.day > 1) {
    --date.day;
  } else if (date.month > 1) {
    // The month goes down first, because the new day is the length of that month: 1 March 1996
    // becomes 29 February.
    --date.month;
    date.day = DaysInMonth(date.year, date.month);
  } else {
    --date.year;
    date.month = 12;
    date.day = 31;
  }
  return date;
}

// The day number that ends a file name, ".076"; empty when it has none.
std::string_view DayNumberOfName(std::string_view name) {
  if (name.size() < 4 || name[name.size() - 4] != '.') return {};
  const std::string_view number = name.substr(name.size() - 3);
  // Above 0 rules out both "000" and the -1 for characters that are not digits.
  return Digits(number, 0, 3) > 0 ? number : std::string_view();
}

}  // namespace

std::optional<std::string> RunDateVariableOf(const std::vector<std::string>& environment) {
  const std::optional<std::size_t> found = platform::FindEnvironmentEntry(environment, kRunDateVariable);
  if (!found) return std::nullopt;
  // The 1 skips the equals sign; an entry with nothing after it gives an empty string, not
  // nullopt.
  return environment[*found].substr(kRunDateVariable.size() + 1);
}

std::string RunDateValue(const base::RunDate& date) {
  const platform::CalendarDate day = base::CalendarDateOf(date);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", day.year, day.month, day.day);
  return text;
}

std::optional<base::RunDate> RunDateFromValue(std::string_view value) {
  if (value.size() != 10 || value[4] != '-' || value[7] != '-') return std::nullopt;
  const platform::CalendarDate date{Digits(value, 0, 4), Digits(value, 5, 2), Digits(value, 8, 2)};
  // A part that is not a number is -1 and fails its lower bound. The month must be tested before
  // DaysInMonth, which uses it as an index.
  if (date.year < 1 || date.month < 1 || date.month > 12 || date.day < 1 ||
      date.day > DaysInMonth(date.year, date.month)) {
    return std::nullopt;
  }
  return base::RunDateFromText(base::DateTextOf(date));
}

std::optional<base::RunDate> LatestDateNumbered(const platform::CalendarDate& latest,
                                                std::string_view dayNumber) {
  // Every day number but 366 comes back within two years; 366 only in the
  // years whose text is on the leap list (1996 to 2012, then 2096).
  constexpr int kDaysLookedAt = 20 * 366;
  platform::CalendarDate date = latest;
  // Starts with `latest` itself and steps back a day at a time. Looking for "061" from 1 March
  // 2024, which is "060", it runs on to 2 March 2023.
  for (int i = 0; i < kDaysLookedAt && date.year > 0; ++i, date = DayBefore(date)) {
    base::RunDate run = base::RunDateFromText(base::DateTextOf(date));
    if (run.dayNumber == dayNumber) return run;
  }
  return std::nullopt;
}

base::RunDate ArchiverRunDate(std::optional<std::string_view> value, std::int64_t dayCopyNs,
                              std::string_view fileName) {
  // A value that is set but is no date is treated like an unset one.
  if (value) {
    if (std::optional<base::RunDate> given = RunDateFromValue(*value)) return *given;
  }
  const platform::CalendarDate dayCopyDate = platform::LocalDateOf(dayCopyNs);
  const std::string_view dayNumber = DayNumberOfName(fileName);
  if (!dayNumber.empty()) {
    if (std::optional<base::RunDate> named = LatestDateNumbered(dayCopyDate, dayNumber)) return *named;
  }
  return base::RunDateFromText(base::DateTextOf(dayCopyDate));
}

}  // namespace kormel::files
