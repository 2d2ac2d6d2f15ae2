// The names of the run's output files, built from the destination directory
// by plain concatenation: whatever item 7 holds is put in front, with no
// separator added.
#pragma once

#include <string>
#include <string_view>

#include "base/run_date.h"
#include "base/settings.h"

namespace kormel::base {

/// The fixed parts, which the option summary also shows piece by piece.
inline constexpr std::string_view kDayCopyStem = "FDLOG.";
inline constexpr std::string_view kTransmissionHistoryStem = "FDTRANS.";
inline constexpr std::string_view kFatalErrorsLeaf = "FDFATAL.ERR";

/// What an archive is named for: the day number for a daily archive, the
/// month text for a monthly one.
const std::string& ArchivePeriodText(const RunSettings& settings, const RunDate& date);

/// An archive's name without its directory: "FDLOG" + period + "." + extension.
std::string ArchiveLeaf(std::string_view period, std::string_view extension);

/// FDLOG.<day number>, FDTRANS.<day number>, FDFATAL.ERR and the day's
/// archive, in the destination directory.
std::string DayCopyName(const RunSettings& settings, const RunDate& date);
std::string TransmissionHistoryName(const RunSettings& settings, const RunDate& date);
std::string FatalErrorsName(const RunSettings& settings);
std::string ArchiveName(const RunSettings& settings, const RunDate& date);

}  // namespace kormel::base
