/*
 * Puts output names together from the settings and the run date alone, touching no file, so the
 * same inputs give the same name at any step of a run. ArchiveName goes through ArchivePeriodText
 * and ArchiveLeaf.
 */
#include "base/output_names.h"

namespace kormel::base {

// The reference points into `date` and must not outlive it. Any period but daily gives the month:
// 05-31-1997 yields "151" for daily, otherwise "05".
const std::string& ArchivePeriodText(const RunSettings& settings, const RunDate& date) {
  return settings.archivePeriod == ArchivePeriod::daily ? date.dayNumber : date.monthText;
}

std::string ArchiveLeaf(std::string_view period, std::string_view extension) {
  std::string leaf = "FDLOG";
  leaf += period;
  leaf += '.';
  leaf += extension;
  return leaf;
}

std::string DayCopyName(const RunSettings& settings, const RunDate& date) {
  return settings.destination() + std::string(kDayCopyStem) + date.dayNumber;
}

std::string TransmissionHistoryName(const RunSettings& settings, const RunDate& date) {
  return settings.destination() + std::string(kTransmissionHistoryStem) + date.dayNumber;
}

std::string FatalErrorsName(const RunSettings& settings) {
  return settings.destination() + std::string(kFatalErrorsLeaf);
}

std::string ArchiveName(const RunSettings& settings, const RunDate& date) {
  return settings.destination() + ArchiveLeaf(ArchivePeriodText(settings, date),
                                              settings.archiveExtension);
}

}  // namespace kormel::base
