#include "log/log_splitter.h"

#include <string>

#include "files/channels.h"
#include "log/line_reader.h"
#include "log/line_sorting.h"

namespace kormel::log {
namespace {

using files::OpenMode;
using run::kYes;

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
    const LineSorting sorting = SortLine(current, previous, fatal, history);
    if (sorting.fatalError) files::WriteLine(channel::kFatalErrors, current);
    for (HistoryText text : sorting.history) {
      if (text == HistoryText::none) break;
      files::WriteLine(channel::kTransmissionHistory,
                       text == HistoryText::current    ? std::string_view(current)
                       : text == HistoryText::previous ? std::string_view(previous)
                                                       : kSeparatorLine);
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
