#include "log/log_splitter.h"

#include <string>

#include "files/channels.h"
#include "log/line_reader.h"

namespace kormel::log {
namespace {

using files::OpenMode;
using run::kYes;

char FirstOf(const std::string& line) { return line.empty() ? '\0' : line.front(); }

}  // namespace

std::string DayCopyName(const run::RunSettings& settings, const run::RunDate& date) {
  return settings.destination() + "FDLOG." + date.dayNumber;
}

std::string TransmissionHistoryName(const run::RunSettings& settings, const run::RunDate& date) {
  return settings.destination() + "FDTRANS." + date.dayNumber;
}

std::string FatalErrorsName(const run::RunSettings& settings) {
  return settings.destination() + "FDFATAL.ERR";
}

SplitOutcome LogSplitter(const run::RunSettings& settings, const run::RunDate& date) {
  const bool fatal = settings.fatalErrors == kYes;
  const bool history = settings.transmissionHistory == kYes;

  files::OpenFile(settings.mailerLog(), channel::kMailerLog, OpenMode::input);
  if (fatal) files::OpenFile(FatalErrorsName(settings), channel::kFatalErrors, OpenMode::append);
  if (history) {
    files::OpenFile(TransmissionHistoryName(settings, date), channel::kTransmissionHistory,
                    OpenMode::output);
  }
  files::OpenFile(DayCopyName(settings, date), channel::kDayCopy, OpenMode::output);
  if (fatal) files::WriteLine(channel::kFatalErrors, "-- " + run::CurrentDateText());

  LineReader reader(files::InputOf(channel::kMailerLog));
  std::string current;
  std::string previous;
  current.reserve(256);
  previous.reserve(256);
  while (reader.HasInput()) {
    std::swap(previous, current);
    reader.ReadLine(current);
    switch (FirstOf(current)) {
      case '!':
        if (fatal) files::WriteLine(channel::kFatalErrors, current);
        break;
      case '*':
      case '%':
        if (history) files::WriteLine(channel::kTransmissionHistory, current);
        break;
      case '~':
        // A "+" line reaches the history only when a "~" line follows it directly.
        if (history && FirstOf(previous) == '+') {
          files::WriteLine(channel::kTransmissionHistory, " ");
          files::WriteLine(channel::kTransmissionHistory, previous);
        }
        break;
      case '$':
        if (history) {
          files::WriteLine(channel::kTransmissionHistory, current);
          files::WriteLine(channel::kTransmissionHistory, " ");
        }
        break;
      default:
        break;
    }
    files::WriteLine(channel::kDayCopy, current);
  }

  SplitOutcome outcome;
  // The size the pass read to, not the size now: lines the mail program
  // appends after the last read must keep the log from being deleted.
  outcome.mailerLog = files::SeenOf(channel::kMailerLog);
  files::CloseChannels({channel::kMailerLog, channel::kFatalErrors, channel::kTransmissionHistory,
                        channel::kDayCopy});
  return outcome;
}

}  // namespace kormel::log
