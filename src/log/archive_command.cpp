/*
 * Builds the archive command in two forms that share the verb from ArchiverVerb. The configured
 * text joins its parts unquoted, while the host's line takes finished paths and quotes each one.
 * Both put the archive before the day copy, the order in which the archivers expect them.
 */
#include "log/archive_command.h"

#include <optional>

#include "base/failure.h"
#include "base/output_names.h"
#include "platform/interpreter.h"

namespace kormel::log {

std::string_view ArchiverVerb(base::ArchiverKind archiver) {
  switch (archiver) {
    case base::ArchiverKind::zip: return "PKZIP";
    case base::ArchiverKind::lzh: return "LHA A";
    case base::ArchiverKind::arj: return "ARJ A";
    case base::ArchiverKind::none: break;
  }
  return {};
}

std::string ArchiveCommandText(const base::RunSettings& settings, const std::string& period,
                               const base::DayNumber& dayNumber) {
  if (settings.archiver == base::ArchiverKind::none) return {};
  const std::string& destination = settings.destination();
  std::string text(ArchiverVerb(settings.archiver));
  text += ' ';
  // The destination is a plain prefix and no separator is added, so it must bring its own.
  text += destination + base::ArchiveLeaf(period, settings.archiveExtension);
  text += ' ';
  text += destination + std::string(base::kDayCopyStem) + dayNumber;
  return text;
}

std::string HostArchiveCommand(base::ArchiverKind archiver, const std::string& archivePath,
                               const std::string& dayCopyPath) {
  std::string line(ArchiverVerb(archiver));
  for (const std::string& path : {archivePath, dayCopyPath}) {
    const std::optional<std::string> word = platform::QuotedForInterpreter(path);
    if (!word) {
      // Raising here means that a line with only one of its names is never returned.
      base::RaiseError(base::error::kBadFileName,
                       {"cannot give the command interpreter", path,
                        "It would read the name as more than a name"});
    }
    line += ' ';
    line += *word;
  }
  return line;
}

}  // namespace kormel::log
