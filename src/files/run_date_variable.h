// The run's date as kormel hands it to the commands it runs, so that an
// archiver weighs a day's entry against the day that named it even when it
// runs after midnight.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/run_date.h"
#include "platform/clock.h"

namespace kormel::files {

/// The environment variable that carries the run's date.
inline constexpr std::string_view kRunDateVariable = "KORMEL_RUN_DATE";

/// The value of the first entry of that name in `environment` ("NAME=value"
/// entries, names compared as the host compares them); nothing when there
/// is none.
std::optional<std::string> RunDateVariableOf(const std::vector<std::string>& environment);

/// The run's date as that variable's value: yyyy-mm-dd.
std::string RunDateValue(const base::RunDate& date);

/// The run date a value of that variable names; nothing when it is not
/// yyyy-mm-dd of a real date.
std::optional<base::RunDate> RunDateFromValue(std::string_view value);

/// The latest date on or before `latest` whose day number is `dayNumber`,
/// within the 20 years before it; nothing when there is none (366 after
/// the last year of the leap list, or no day number).
std::optional<base::RunDate> LatestDateNumbered(const platform::CalendarDate& latest,
                                                std::string_view dayNumber);

/// The run date for an archiver that stores the day copy named `fileName`
/// (a bare name or a path) whose time is `dayCopyNs` (nanoseconds since the
/// epoch): the date `value` names (the variable's value, nothing when it is
/// unset); when that is no date, the latest date on or before the day
/// copy's local date with the day number of the name's extension; when the
/// name has no day number or no such date is near, the day copy's own
/// local date. Raises nothing.
base::RunDate ArchiverRunDate(std::optional<std::string_view> value, std::int64_t dayCopyNs,
                              std::string_view fileName);

}  // namespace kormel::files
