// The error log "kormel.err" in the current directory: records of three
// lines, the date, what happened, and a number or the rejected command line.
//
// Some fixed texts of these records and of the screen are misspelled
// ("Invalid coomand line arguments", "specified directoy", "Unknow error"):
// they stay as they are, because the records already stored and the sysops'
// scripts that read them match them letter for letter.
#pragma once

#include <string_view>

namespace kormel::run {

inline constexpr int kErrorLogChannel = 9;

/// Appends one record, dated from the clock at this moment. The log is open
/// only while the record is written; each failure raises its own number.
void AppendErrorLogRecord(std::string_view second, std::string_view third);

}  // namespace kormel::run
