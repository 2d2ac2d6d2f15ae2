/*
 * Turns the raw item texts of a RunSettings into its typed fields, in place. The items must be
 * filled in before InterpretSettings runs. A letter it does not know raises nothing and leaves the
 * field at the value it had, so the defaults are those the caller's object brings along.
 */
#include "run/settings.h"

#include "run/failure.h"
#include "run/number_reader.h"

namespace kormel::run {

// Only the text is folded to upper case, so the letter must be given as a capital: "yes" matches
// 'Y', while an empty text or " Yes" does not.
bool FirstLetterIs(std::string_view text, char letter) {
  if (text.empty()) return false;
  char first = text.front();
  if (first >= 'a' && first <= 'z') first = static_cast<char>(first - 'a' + 'A');
  return first == letter;
}

std::string ItemSubject(const RunSettings& settings, int number, bool shown) {
  // Enough of the item to recognise it; an item may be megabytes long.
  constexpr std::size_t kShownLength = 40;
  std::string subject = "configuration item " + std::to_string(number);
  if (shown) {
    // The number printed is also the index into items, so it must be a valid one when the text is
    // shown. 40 characters appear whole; of 41, the first 40 and three dots.
    const std::string& text = settings.items[number];
    subject += " (\"" + text.substr(0, kShownLength) + (text.size() > kShownLength ? "...\")" : "\")");
  }
  return subject + " of " + settings.configurationPath;
}

void InterpretSettings(RunSettings& settings) {
  const auto& items = settings.items;
  if (FirstLetterIs(items[item::kFatalErrors], 'Y')) settings.fatalErrors = kYes;
  if (FirstLetterIs(items[item::kTransmissionHistory], 'Y')) settings.transmissionHistory = kYes;
  if (FirstLetterIs(items[item::kArchiver], 'A')) {
    settings.archiver = ArchiverKind::arj;
  } else if (FirstLetterIs(items[item::kArchiver], 'L')) {
    settings.archiver = ArchiverKind::lzh;
  } else if (FirstLetterIs(items[item::kArchiver], 'Z')) {
    settings.archiver = ArchiverKind::zip;
  }
  if (FirstLetterIs(items[item::kArchivePeriod], 'D')) {
    settings.archivePeriod = ArchivePeriod::daily;
  } else if (FirstLetterIs(items[item::kArchivePeriod], 'M')) {
    settings.archivePeriod = ArchivePeriod::monthly;
  }
  {
    const FailureSubject subject("", ItemSubject(settings, item::kMaintenanceDay, true));
    // When this raises, the fields above are already set but archiveExtension is not.
    settings.maintenanceDay = IntegerOfItem(items[item::kMaintenanceDay]);
  }
  switch (settings.archiver) {
    case ArchiverKind::arj: settings.archiveExtension = "ARJ"; break;
    case ArchiverKind::lzh: settings.archiveExtension = "LZH"; break;
    case ArchiverKind::zip: settings.archiveExtension = "ZIP"; break;
    case ArchiverKind::none: break;
  }
}

}  // namespace kormel::run
