#include "log/log_splitter.h"

#include <cstring>
#include <optional>
#include <string>

#include "base/output_names.h"
#include "files/channels.h"
#include "files/day_rule.h"
#include "log/day_copy.h"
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

  // Writes the line, with a separator line in front of it or behind it when
  // asked, as the transmission history gets them. Most lines of a log are
  // short, and a short one goes into the buffer without a call; both
  // separator lines are put in, and kept only when asked for, so that no
  // branch depends on which are, which the processor could only guess.
  void Write(std::string_view line, bool separatorBefore = false, bool separatorAfter = false) {
    const std::size_t size = line.size();
    if (size <= kShortLine && buffer_.capacity - buffer_.fill >= kShortLine + 2 + 2 * kSeparator.size())
        [[likely]] {
      char* at = buffer_.bytes + buffer_.fill;
      std::memcpy(at, kSeparator.data(), kSeparator.size());
      at += separatorBefore ? kSeparator.size() : 0;
      CopyShort(at, line.data(), size);
      at[size] = '\r';
      at[size + 1] = '\n';
      at += size + 2;
      std::memcpy(at, kSeparator.data(), kSeparator.size());
      at += separatorAfter ? kSeparator.size() : 0;
      buffer_.fill = static_cast<std::size_t>(at - buffer_.bytes);
      return;
    }
    WriteApart(line, separatorBefore, separatorAfter);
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
  static constexpr std::size_t kShortLine = 32;
  // The separator line with its line end.
  static constexpr std::string_view kSeparator = " \r\n";
  static_assert(kSeparator.substr(0, kSeparatorLine.size()) == kSeparatorLine &&
                kSeparator.size() == kSeparatorLine.size() + 2);

  // The lines one by one, for a long line or a full buffer; out of line, so
  // that Write stays small enough to be put where it is called.
  [[gnu::noinline]] void WriteApart(std::string_view line, bool separatorBefore, bool separatorAfter) {
    if (separatorBefore) WriteLine(kSeparatorLine);
    WriteLine(line);
    if (separatorAfter) WriteLine(kSeparatorLine);
  }

  void WriteLine(std::string_view line) {
    if (buffer_.PutLine(line)) return;
    dayCopy_.WriteOut();
    files::WriteLine(channel_, line);
  }

  // Copies up to kShortLine bytes, as a call of memcpy would, without one.
  static void CopyShort(char* to, const char* from, std::size_t size) {
    if (size >= 16) {
      CopyOverlapping<16>(to, from, size);
    } else if (size >= 8) {
      CopyOverlapping<8>(to, from, size);
    } else if (size >= 4) {
      CopyOverlapping<4>(to, from, size);
    } else if (size > 0) {
      to[0] = from[0];
      to[size / 2] = from[size / 2];
      to[size - 1] = from[size - 1];
    }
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

// What must come before a new line behind text that ends in `textEnd`: the
// last line of a run killed while it wrote may have been left unended, or
// ended by its CR alone.
std::string_view LineEndToFollow(std::string_view textEnd) {
  if (textEnd.empty() || textEnd.ends_with("\r\n")) return {};
  if (textEnd.ends_with('\r')) return "\n";
  return "\r\n";
}

}  // namespace

SplitOutcome SplitLog(const base::RunSettings& settings, const base::RunDate& date,
                      LineEndsSeen& lineEnds) {
  const bool fatal = settings.fatalErrors == kYes;
  const bool history = settings.transmissionHistory == kYes;

  files::OpenFile(settings.mailerLog(), channel::kMailerLog, OpenMode::input);
  if (fatal) files::OpenFile(FatalErrorsName(settings), channel::kFatalErrors, OpenMode::append);
  // The day's own files: a second run on the same day keeps what the first
  // one wrote there.
  const files::SameDayTest sameDay = files::RunDayTest(date);
  if (history) {
    files::OpenDayFile(TransmissionHistoryName(settings, date), channel::kTransmissionHistory,
                       sameDay);
  }
  files::OpenDayFile(DayCopyName(settings, date), channel::kDayCopy, sameDay);
  // The day copy will be about as large as the mailer log, unless it shares
  // the log's blocks.
  files::ReserveSpace(channel::kDayCopy, files::StatusOf(channel::kMailerLog).size);
  if (fatal) {
    files::WriteText(channel::kFatalErrors, LineEndToFollow(files::TextEndOf(channel::kFatalErrors)));
    files::WriteLine(channel::kFatalErrors, "-- " + base::CurrentDateText());
  }

  LineReader reader(files::InputOf(channel::kMailerLog));
  lineEnds.logName = files::InputOf(channel::kMailerLog).Name();
  reader.WatchLineEnds(lineEnds);
  DayCopy dayCopy(channel::kDayCopy, channel::kMailerLog);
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
          if (sorting.history != HistoryText::none) {
            transmissionHistory->Write(sorting.history == HistoryText::current ? current : previous,
                                       sorting.separatorBefore, sorting.separatorAfter);
          }
        },
        [&](std::string_view line, std::string_view verbatim) { dayCopy.Add(line, verbatim); });
    dayCopy.WriteOut();
    if (fatalErrors) fatalErrors->MakeRoom();
    if (transmissionHistory) transmissionHistory->MakeRoom();
  }
  dayCopy.Finish();

  SplitOutcome outcome;
  // The size the pass read to, not the size now: lines the mail program
  // appends after the last read must keep the log from being deleted.
  outcome.mailerLog = files::SeenOf(channel::kMailerLog);
  files::CloseChannels({channel::kMailerLog, channel::kFatalErrors, channel::kTransmissionHistory,
                        channel::kDayCopy});
  return outcome;
}

}  // namespace kormel::log
