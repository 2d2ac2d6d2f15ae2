// The run's options: the command-line outcome, the nine configuration items
// as read, and what they mean.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kormel::base {

/// Yes and no as the configuration's switches are stored: 9 and 0.
inline constexpr std::int16_t kYes = 9;
inline constexpr std::int16_t kNo = 0;

enum class ArchiverKind : std::int16_t { none = 0, zip = 1, lzh = 2, arj = 3 };
enum class ArchivePeriod : std::int16_t { none = 0, monthly = 1, daily = 9 };

/// The configuration selector: the command-line text.
using ConfigSelector = std::string;

/// The items of the configuration file, by number.
namespace item {
inline constexpr int kMailerLog = 1;
inline constexpr int kFatalErrors = 2;
inline constexpr int kTransmissionHistory = 3;
inline constexpr int kDeleteMailerLog = 4;
inline constexpr int kArchiver = 5;
inline constexpr int kArchivePeriod = 6;
inline constexpr int kDestination = 7;
inline constexpr int kMaintenanceDay = 8;
inline constexpr int kCount = 9;
}  // namespace item

struct RunSettings {
  std::array<std::string, item::kCount + 1> items;  ///< items[1] to items[9]; [0] unused
  std::int16_t commandLineRejected = kNo;
  std::int16_t fatalErrors = kNo;
  std::int16_t transmissionHistory = kNo;
  ArchiverKind archiver = ArchiverKind::none;
  ArchivePeriod archivePeriod = ArchivePeriod::none;
  std::int16_t maintenanceDay = 0;
  std::string archiveExtension;
  std::int16_t commandLength = 0;
  ConfigSelector selector;
  /// The host path of the configuration file read, to name in a failure.
  std::string configurationPath;

  const std::string& mailerLog() const { return items[item::kMailerLog]; }
  const std::string& destination() const { return items[item::kDestination]; }
};

/// True when `text` is not empty and its first character, a to z upper-cased,
/// is `letter`.
bool FirstLetterIs(std::string_view text, char letter);

/// What a failure of item `number` concerns: "configuration item 8 of
/// /srv/fido/kormel.cfg", with the start of the item's text when `shown`.
std::string ItemSubject(const RunSettings& settings, int number, bool shown = false);

}  // namespace kormel::base
