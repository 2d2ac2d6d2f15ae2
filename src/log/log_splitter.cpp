#include "log/log_splitter.h"

#include <optional>
#include <string>

#include "base/output_names.h"
#include "files/channels.h"
#include "log/day_copy.h"
#include "log/day_file_scope.h"
#include "log/line_reader.h"
#include "log/line_sorting.h"

namespace kormel::log {
namespace {

using files::OpenMode;
using base::DayCopyName;
using base::FatalErrorsName;
using base::kYes;
using base::TransmissionHistoryName;

// A file that collects lines: FDFATAL.ERR or FDTRANS.<day number>. Short
// lines go straight into its buffer. When a line must first write the buffer
// out, which can fail, the day copy gets the earlier lines before, so that
// after a failure it holds every line read before the failing one.
class Collector {
 public:
  Collector(int channel, DayCopy& dayCopy)
      : channel_(channel), buffer_(files::BufferOf(channel)), dayCopy_(dayCopy) {}

  void Write(std::string_view line) {
    if (buffer_.PutLine(line)) return;
    dayCopy_.WriteOut();
    files::WriteLine(channel_, line);
  }

  // Called when the day copy has just been written out, at the end of a fill
  // of the reader. A buffer that may not take as much again as this fill
  // brought it is written out now, so that the next fill does not have to
  // write the day copy out in a smaller piece first.
  void MakeRoom() {
    const std::size_t brought = buffer_.fill > fillBefore_ ? buffer_.fill - fillBefore_ : 0;
    if (buffer_.fill + brought > buffer_.capacity) files::WriteOutBuffer(channel_);
    fillBefore_ = buffer_.fill;
  }

 private:
  int channel_;
  files::OutputBuffer& buffer_;
  DayCopy& dayCopy_;
  std::size_t fillBefore_ = 0;  // what the buffer held after the last fill
};

// What must come before a new line behind text that ends in `textEnd`: the
// last line of a run killed while it wrote may have been left unended, or
// ended by its CR alone.
std::string_view LineEndToFollow(std::string_view textEnd) {
  if (textEnd.empty() || textEnd.ends_with("\r\n")) return {};
  if (textEnd.ends_with('\r')) return "\n";
  return "\r\n";
}

}  // namespace

SplitOutcome SplitLog(const base::RunSettings& settings, const base::RunDate& date) {
  const bool fatal = settings.fatalErrors == kYes;
  const bool history = settings.transmissionHistory == kYes;

  files::OpenFile(settings.mailerLog(), channel::kMailerLog, OpenMode::input);
  if (fatal) files::OpenFile(FatalErrorsName(settings), channel::kFatalErrors, OpenMode::append);
  // The day's own files: a second run on the same day keeps what the first
  // one wrote there.
  const files::SameDayTest sameDay = DayFileScope(date);
  if (history) {
    files::OpenDayFile(TransmissionHistoryName(settings, date), channel::kTransmissionHistory,
                       sameDay);
  }
  files::OpenDayFile(DayCopyName(settings, date), channel::kDayCopy, sameDay);
  // The day copy will be about as large as the mailer log.
  files::ReserveSpace(channel::kDayCopy, files::StatusOf(channel::kMailerLog).size);
  if (fatal) {
    files::WriteText(channel::kFatalErrors, LineEndToFollow(files::TextEndOf(channel::kFatalErrors)));
    files::WriteLine(channel::kFatalErrors, "-- " + base::CurrentDateText());
  }

  LineReader reader(files::InputOf(channel::kMailerLog));
  DayCopy dayCopy(channel::kDayCopy);
  std::optional<Collector> fatalErrors;
  std::optional<Collector> transmissionHistory;
  if (fatal) fatalErrors.emplace(channel::kFatalErrors, dayCopy);
  if (history) transmissionHistory.emplace(channel::kTransmissionHistory, dayCopy);
  // The reader gives out the lines its buffer holds whole; the day copy is
  // written from that buffer, so it is written out before the reader reads on.
  while (reader.FillBuffer()) {
    reader.ForEachLine([&](std::string_view current, std::string_view previous,
                           std::string_view verbatim) {
      const LineSorting sorting = SortLine(current, previous, fatal, history);
      if (sorting.fatalError) fatalErrors->Write(current);
      for (HistoryText text : sorting.history) {
        if (text == HistoryText::none) break;
        transmissionHistory->Write(text == HistoryText::current    ? current
                                   : text == HistoryText::previous ? previous
                                                                   : kSeparatorLine);
      }
      dayCopy.Add(current, verbatim);
    });
    dayCopy.WriteOut();
    if (fatalErrors) fatalErrors->MakeRoom();
    if (transmissionHistory) transmissionHistory->MakeRoom();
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
