#include "run/error_log.h"

#include "files/channels.h"
#include "run/run_date.h"

namespace kormel::run {

void AppendErrorLogRecord(std::string_view second, std::string_view third) {
  files::OpenFile("kormel.err", kErrorLogChannel, files::OpenMode::append);
  files::WriteLine(kErrorLogChannel, CurrentDateText());
  files::WriteLine(kErrorLogChannel, second);
  files::WriteLine(kErrorLogChannel, third);
  files::CloseChannels({kErrorLogChannel});
}

}  // namespace kormel::run
