#include "log/log_splitter.h"

#include <string>

#include "files/channels.h"
#include "log/day_copy.h"
#include "log/line_reader.h"

namespace kormel::log {
namespace {

using files::OpenMode;
using run::kYes;

char FirstOf(std::string_view line) { return line.empty() ? '\0' : line.front(); }

// Writes a line on a collecting file. When this must first write out the
// file's buffer, which can fail, the day copy gets the earlier lines before,
// so that after a failure it holds every line read before the failing one.
void Collect(int channel, std::string_view line, DayCopy& dayCopy) {
  if (files::BufferLine(channel, line)) return;
  dayCopy.WriteOut();
  files::WriteLine(channel, line);
}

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
  DayCopy dayCopy(channel::kDayCopy);
  // The reader gives out the lines its buffer holds whole; the day copy is
  // written from that buffer, so it is written out before the reader reads on.
  while (reader.FillBuffer()) {
    while (reader.NextLine()) {
      const std::string_view current = reader.current();
      const std::string_view previous = reader.previous();
      switch (FirstOf(current)) {
        case '!':
          if (fatal) Collect(channel::kFatalErrors, current, dayCopy);
          break;
        case '*':
        case '%':
          if (history) Collect(channel::kTransmissionHistory, current, dayCopy);
          break;
        case '~':
          // A "+" line reaches the history only when a "~" line follows it directly.
          if (history && FirstOf(previous) == '+') {
            Collect(channel::kTransmissionHistory, " ", dayCopy);
            Collect(channel::kTransmissionHistory, previous, dayCopy);
          }
          break;
        case '$':
          if (history) {
            Collect(channel::kTransmissionHistory, current, dayCopy);
            Collect(channel::kTransmissionHistory, " ", dayCopy);
          }
          break;
        default:
          break;
      }
      dayCopy.Add(current, reader.verbatim());
    }
    dayCopy.WriteOut();
  }

  SplitOutcome outcome;
  outcome.mailerLog = files::StatusOf(channel::kMailerLog);
  files::CloseChannels({channel::kMailerLog, channel::kFatalErrors, channel::kTransmissionHistory,
                        channel::kDayCopy});
  return outcome;
}

}  // namespace kormel::log
