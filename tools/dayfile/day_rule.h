// The day-file rule of the Windows archivers (libexec\*.CMD), which cmd.exe
// cannot weigh itself: whether an archive's entry of a day file belongs to
// the same day as the new day copy, and what the entry must hold then.
//
// An entry last changed on the new file's calendar day is the copy of a
// run earlier today, which may have deleted the mailer log it came from:
// - when the new file begins with the entry's bytes (up to their first
//   end-of-file mark 1Ah, a final CR LF not counted), the kept log was read
//   again and the new file replaces the entry;
// - otherwise the entry's bytes, a CR LF when they do not end with one, and
//   the new file make the new entry.
// An entry of another day is replaced.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kormel::dayfile {

/// A local date and time of day, as a file time shows it.
struct LocalTime {
  int year = 1980;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

/// Whether the entry `name`, whose extracted file shows the time `stored`,
/// was last changed on the day of the new file's time `fresh`. A time kept
/// in DOS form, to two seconds, may have been rounded up across midnight:
/// 00:00:00 and 00:00:01 count for the day before as well. Day number 060 is
/// both 29 February and 1 March in a leap year the leap list leaves out: on
/// 1 March an entry .060 of the 29 February just before is of the same day.
bool SameDay(const LocalTime& stored, const LocalTime& fresh, std::string_view name);

/// The new entry's bytes when the entry's bytes `stored` must be kept before
/// the new file's `fresh`; nothing when `fresh` replaces them.
std::optional<std::string> Join(std::string_view stored, std::string_view fresh);

/// What a 7-Zip technical listing (7z l -slt) tells of the entry `name`,
/// compared without regard to case as Windows compares names.
struct EntryListing {
  int count = 0;           ///< entries of that name
  std::string size;        ///< the size of the last of them, as listed
};
EntryListing FindEntry(std::string_view listing, std::string_view name);

}  // namespace kormel::dayfile
