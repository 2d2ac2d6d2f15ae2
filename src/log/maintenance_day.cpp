/*
 * Adjusts a maintenance day of 31 to the length of the month.
 */
#include "log/maintenance_day.h"

namespace kormel::log {

std::int16_t MonthEndDay(std::int16_t maintenanceDay, const std::string& monthText,
                         std::int16_t leapFlag) {
  if (maintenanceDay != 31) return maintenanceDay;
  if (monthText == "02") return static_cast<std::int16_t>(leapFlag + 28);
  // The month is compared as text, so it needs two digits: "4" would give 31.
  for (const char* shortMonth : {"04", "06", "09", "11"}) {
    if (monthText == shortMonth) return 30;
  }
  return 31;
}

}  // namespace kormel::log
