#include "log/archive_command.h"

namespace kormel::log {

std::string_view ArchiverVerb(run::ArchiverKind archiver) {
  switch (archiver) {
    case run::ArchiverKind::zip: return "PKZIP";
    case run::ArchiverKind::lzh: return "LHA A";
    case run::ArchiverKind::arj: return "ARJ A";
    case run::ArchiverKind::none: break;
  }
  return {};
}

std::string ArchiveName(const std::string& destination, const std::string& period,
                        const std::string& extension) {
  return destination + "FDLOG" + period + "." + extension;
}

std::string ArchiveCommandText(const run::RunSettings& settings, const std::string& period,
                               const run::DayNumber& dayNumber) {
  if (settings.archiver == run::ArchiverKind::none) return {};
  const std::string& destination = settings.destination();
  std::string text(ArchiverVerb(settings.archiver));
  text += ' ';
  text += ArchiveName(destination, period, settings.archiveExtension);
  text += ' ';
  text += destination + "FDLOG." + dayNumber;
  return text;
}

std::string HostArchiveCommand(run::ArchiverKind archiver, const std::string& archivePath,
                               const std::string& dayCopyPath) {
  std::string line(ArchiverVerb(archiver));
  line += ' ';
  line += ShellQuoted(archivePath);
  line += ' ';
  line += ShellQuoted(dayCopyPath);
  return line;
}

std::string ShellQuoted(std::string_view text) {
  std::string word = "'";
  for (char c : text) {
    if (c == '\'') {
      word += "'\\''";
    } else {
      word += c;
    }
  }
  word += '\'';
  return word;
}

}  // namespace kormel::log
