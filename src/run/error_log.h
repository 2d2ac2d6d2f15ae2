// The error log "kormel.err" in the current directory: records of three
// lines, the date, what happened, and a number or the rejected command line.
#pragma once

#include <string_view>

namespace kormel::run {

inline constexpr int kErrorLogChannel = 9;

/// Appends one record, dated from the clock at this moment. The log is open
/// only while the record is written; each failure raises its own number.
void AppendErrorLogRecord(std::string_view second, std::string_view third);

}  // namespace kormel::run
