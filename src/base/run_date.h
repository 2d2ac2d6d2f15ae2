// The run date and the three-digit day number that names a day's files.
#pragma once

#include <cstdint>
#include <string>

#include "platform/clock.h"

namespace kormel::base {

/// The day of the year written with three digits, "001" to "366".
using DayNumber = std::string;

/// The date pieces of one run, fixed at its start.
struct RunDate {
  std::string dateText;   ///< mm-dd-yyyy
  std::string monthText;  ///< mm
  std::string dayText;    ///< dd
  std::string yearText;   ///< the last two digits of the year
  std::int16_t leapFlag = 0;
  std::int16_t dayOfMonth = 0;
  std::int16_t dayOfYear = 0;
  DayNumber dayNumber;
};

/// The date of this moment as mm-dd-yyyy; reads the clock at every call.
std::string CurrentDateText();

/// `date` as mm-dd-yyyy.
std::string DateTextOf(const platform::CalendarDate& date);

/// The calendar date that `date`'s date text names.
platform::CalendarDate CalendarDateOf(const RunDate& date);

/// Works the run date out of a date text.
RunDate RunDateFromText(const std::string& dateText);

/// Works the run date out of the clock.
RunDate ComputeRunDate();

}  // namespace kormel::base
