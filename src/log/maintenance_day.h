// The day of the month on which the maintenance batch runs.
#pragma once

#include <cstdint>
#include <string>

namespace kormel::log {

/// The month-end rule: a maintenance day of 31 becomes the last day of a
/// shorter month (28 + `leapFlag` in February, 30 in April, June, September
/// and November); every other day stays as it is.
std::int16_t MonthEndDay(std::int16_t maintenanceDay, const std::string& monthText,
                         std::int16_t leapFlag);

}  // namespace kormel::log
