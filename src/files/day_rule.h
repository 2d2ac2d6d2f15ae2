// The day-file rule, for kormel's day files and for the archivers' entries
// of the same name alike: which old content belongs to the run's day, and
// what becomes of it when new content of that day comes.
//
// Old content of the run's day is its bytes up to the first end-of-file
// mark (1Ah). When the new content begins with it, a final CR LF of the old
// not counted, the new content is the kept mailer log read again and
// replaces the old; any other new content follows the old, on a new line.
// Old content of another day is simply replaced.
//
// A run keeps the date it read at its start for all its names, also when it
// writes after midnight; and a file system's clock may differ from the
// host's. So old content is of the run's day when it was last changed on the
// run's date, or on the calendar day of the new file's own time, or later
// than both (a clock set back: it is never replaced). On 1 March with day
// number 060, which 29 February of a year off the leap list shares, the day
// before either of those days counts too: 29 February, by the run's clock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "base/run_date.h"
#include "platform/clock.h"

namespace kormel::files {

/// Whether old content last changed on the local date `changed` belongs to
/// the run of `run`, when the new content's file got the local date `fresh`
/// from the clock that dates the old one.
bool OfRunDay(const platform::CalendarDate& changed, const base::RunDate& run,
              const platform::CalendarDate& fresh);

/// The same for file times in nanoseconds since the epoch, taken as local
/// dates (TZ honoured).
bool OfRunDay(std::int64_t changedNs, const base::RunDate& run, std::int64_t freshNs);

/// Whether a day file last changed at `changedNs` belongs to the run's day.
/// `nowNs` is the time the file system gave a file it has just created, so
/// that both times come from the same clock.
using SameDayTest = std::function<bool(std::int64_t changedNs, std::int64_t nowNs)>;

/// OfRunDay on file times, for the run of `run`.
SameDayTest RunDayTest(const base::RunDate& run);

/// The mark that ends old content; nothing behind it is kept.
inline constexpr char kEndOfFileMark = '\x1a';

/// Where new content parts from old content of the run's day (it differs
/// there, or it has ended), whether it replaces the old one. `rest` is the
/// old content from there on, the whole of it when `restIsAll`, else at
/// least its first three bytes; `afterCarriageReturn` says that the byte both
/// had just before was a CR. True when nothing is left but the old content's
/// final CR LF (or its LF, that CR matched).
bool ReplacesWhereParting(std::string_view rest, bool restIsAll, bool afterCarriageReturn);

/// What goes between old content whose last bytes are `end` (its last two,
/// or all of it when shorter) and the new content that follows it: a CR LF,
/// unless it ends with one.
std::string_view LineEndAfter(std::string_view end);

/// Bytes read from the start of some content, in pieces: a file, or an
/// archive's entry decoded on the way.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  /// Puts the next bytes, at most `room` (more than 0) of them, at `into`
  /// and tells how many; 0 only at the end. Raises what reading raises.
  virtual std::size_t Read(char* into, std::size_t room) = 0;
};

/// Where content goes, in pieces.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  /// Takes the next `count` bytes. Raises what writing raises.
  virtual void Write(const char* bytes, std::size_t count) = 0;
};

/// What new content does to old content of the run's day.
enum class Weighing {
  replaces,  ///< the new content alone takes the old one's place
  follows,   ///< the place gets old content, line end, new content
};

/// Weighs the new content `fresh` against the old content `old` (the whole
/// of both as their sources give them; the old one's 1Ah and what follows
/// are not part of it), reading each only as far as needed. Empty old
/// content is replaced. Raises only what the sources raise.
Weighing Weigh(ByteSource& old, ByteSource& fresh);

/// Writes to `out` what follows old content: `old` up to its first 1Ah, a
/// CR LF when those bytes do not end with one, then all of `fresh`. Both
/// sources are read from their start, so give fresh ones after Weigh.
/// Raises only what the sources and the sink raise.
void WriteFollowing(ByteSource& old, ByteSource& fresh, ByteSink& out);

}  // namespace kormel::files
