#include "log/log_splitter.h"

#include <cstring>
#include <optional>
#include <string>

#include "files/channels.h"
#include "log/day_copy.h"
#include "log/line_reader.h"
#include "log/line_sorting.h"

namespace kormel::log {
namespace {

using files::OpenMode;
using run::kYes;

// A file that collects lines: FDFATAL.ERR or FDTRANS.<day number>. Short
// lines go straight into its buffer. When a line must first write the buffer
// out, which can fail, the day copy gets the earlier lines before, so that
// after a failure it holds every line read before the failing one.
class Collector {
 public:
  Collector(int channel, DayCopy& dayCopy)
      : channel_(channel), buffer_(files::BufferOf(channel)), dayCopy_(dayCopy) {}

  void Write(std::string_view line) {
    if (PutShortLine(line) || buffer_.PutLine(line)) [[likely]] {
      return;
    }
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
  // Puts a line of up to 32 bytes and its CR LF into the buffer, as PutLine
  // would; false when it is longer or does not fit. Many collected lines are
  // that short, and for them a call of memcpy costs more than the copying.
  bool PutShortLine(std::string_view line) {
    const std::size_t size = line.size();
    if (size > 32 || buffer_.capacity - buffer_.fill < 34) return false;
    char* at = buffer_.bytes + buffer_.fill;
    const char* from = line.data();
    if (size >= 16) {
      CopyOverlapping<16>(at, from, size);
    } else if (size >= 8) {
      CopyOverlapping<8>(at, from, size);
    } else if (size >= 4) {
      CopyOverlapping<4>(at, from, size);
    } else if (size > 0) {
      at[0] = from[0];
      at[size / 2] = from[size / 2];
      at[size - 1] = from[size - 1];
    }
    at[size] = '\r';
    at[size + 1] = '\n';
    buffer_.fill += size + 2;
    return true;
  }

  // Copies `size` bytes, from `piece` up to twice as many, as two pieces of
  // that size that overlap.
  template <std::size_t piece>
  static void CopyOverlapping(char* to, const char* from, std::size_t size) {
    char head[piece];
    char tail[piece];
    std::memcpy(head, from, piece);
    std::memcpy(tail, from + size - piece, piece);
    std::memcpy(to, head, piece);
    std::memcpy(to + size - piece, tail, piece);
  }

  int channel_;
  files::OutputBuffer& buffer_;
  DayCopy& dayCopy_;
  std::size_t fillBefore_ = 0;  // what the buffer held after the last fill
};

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
  // The day copy will be about as large as the mailer log.
  files::ReserveSpace(channel::kDayCopy, files::StatusOf(channel::kMailerLog).size);
  if (fatal) files::WriteLine(channel::kFatalErrors, "-- " + run::CurrentDateText());

  LineReader reader(files::InputOf(channel::kMailerLog));
  DayCopy dayCopy(channel::kDayCopy);
  std::optional<Collector> fatalErrors;
  std::optional<Collector> transmissionHistory;
  if (fatal) fatalErrors.emplace(channel::kFatalErrors, dayCopy);
  if (history) transmissionHistory.emplace(channel::kTransmissionHistory, dayCopy);
  // The reader gives out the lines its buffer holds whole, and sorts only
  // those that can go anywhere but the day copy; the day copy is written
  // from that buffer, so it is written out before the reader reads on.
  const LineSorter sorter(fatal, history);
  while (reader.FillBuffer()) {
    reader.ForEachLine(
        sorter.sorted(),
        [&](std::string_view current, std::string_view previous) {
          const LineSorting& sorting = sorter.Sort(current, previous);
          if (sorting.fatalError) fatalErrors->Write(current);
          for (HistoryText text : sorting.history) {
            if (text == HistoryText::none) break;
            transmissionHistory->Write(text == HistoryText::current    ? current
                                       : text == HistoryText::previous ? previous
                                                                       : kSeparatorLine);
          }
        },
        [&](std::string_view line, std::string_view verbatim) { dayCopy.Add(line, verbatim); });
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
