/*
 * Appends a three-line record to the log, opening and closing its channel around the writes; a
 * failure in one step skips those after it.
 */
#include "run/error_log.h"

#include "base/run_date.h"
#include "files/channels.h"

namespace kormel::run {

void AppendErrorLogRecord(std::string_view second, std::string_view third) {
  files::OpenFile("kormel.err", kErrorLogChannel, files::OpenMode::append);
  files::WriteLine(kErrorLogChannel, base::CurrentDateText());
  files::WriteLine(kErrorLogChannel, second);
  files::WriteLine(kErrorLogChannel, third);
  files::CloseChannels({kErrorLogChannel});
}

}  // namespace kormel::run
