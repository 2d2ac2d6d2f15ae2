// Windows interpreter: cmd.exe, its words in double quotes.
#include "platform/interpreter.h"

#include "platform/windows_text.h"

namespace kormel::platform {
namespace {

// Folds only a to z; any other byte, accented letters included, must match exactly.
char Folded(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Folded(a[i]) != Folded(b[i])) return false;
  }
  return true;
}

}  // namespace

std::optional<std::size_t> FindEnvironmentEntry(const std::vector<std::string>& entries,
                                                std::string_view name) {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::string& entry = entries[i];
    // The length test comes first and keeps the index inside the entry. For PATH, "Path=C:\BIN"
    // has its '=' at 4 and matches, while "PATHEXT=.EXE" has an E there and does not.
    if (entry.size() > name.size() && entry[name.size()] == '=' &&
        SameNameIgnoringCase(std::string_view(entry).substr(0, name.size()), name)) {
      return i;
    }
  }
  return std::nullopt;
}

std::string StandardInterpreter() {
  return windows::OemFromWide(windows::SystemDirectory() + L"\\cmd.exe");
}

char SearchPathSeparator() { return ';'; }

std::vector<std::string> CommandArguments(std::string_view commandText) {
  return {"/C", std::string(commandText)};
}

// The found file's name is ignored, because cmd.exe looks for the batch itself.
std::vector<std::string> BatchArguments(std::string_view batchName, const std::string&) {
  return {"/C", std::string(batchName)};
}

std::optional<std::string> QuotedForInterpreter(std::string_view hostPath) {
  // Even a lone percent sign is refused: C:\50%\A.ZIP gives nothing, while C:\FIDO LOGS\A.ZIP
  // comes back in double quotes.
  if (hostPath.find_first_of("%\"") != std::string_view::npos) return std::nullopt;
  std::string word = "\"";
  word += hostPath;
  word += '"';
  return word;
}

std::vector<std::string> ToolDirectoryCandidates(const std::string& executableDirectory) {
  // The directory is expected without a trailing separator: C:\KORMEL gives C:\KORMEL\libexec.
  return {executableDirectory + "\\libexec"};
}

}  // namespace kormel::platform
