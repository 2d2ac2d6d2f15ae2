// POSIX interpreter: a POSIX shell, its words in single quotes.
#include "platform/interpreter.h"

namespace kormel::platform {

std::optional<std::size_t> FindEnvironmentEntry(const std::vector<std::string>& entries,
                                                std::string_view name) {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::string& entry = entries[i];
    if (entry.size() > name.size() && entry[name.size()] == '=' &&
        std::string_view(entry).substr(0, name.size()) == name) {
      return i;
    }
  }
  return std::nullopt;
}

std::string StandardInterpreter() { return "/bin/sh"; }

char SearchPathSeparator() { return ':'; }

std::vector<std::string> CommandArguments(std::string_view commandText) {
  return {"-c", std::string(commandText)};
}

std::vector<std::string> BatchArguments(std::string_view batchName, const std::string& foundLeaf) {
  if (foundLeaf.empty()) return {"-c", std::string(batchName)};
  return {"./" + foundLeaf};
}

std::optional<std::string> QuotedForInterpreter(std::string_view hostPath) {
  // Inside single quotes the shell takes every byte as it stands; a single
  // quote itself ends the quotes, is given escaped, and they start again.
  std::string word = "'";
  for (char c : hostPath) {
    if (c == '\'') {
      word += "'\\''";
    } else {
      word += c;
    }
  }
  word += '\'';
  return word;
}

std::vector<std::string> ToolDirectoryCandidates(const std::string& executableDirectory) {
  return {executableDirectory + "/" KORMEL_LIBEXEC_RELATIVE,
          executableDirectory + "/libexec/kormel"};
}

}  // namespace kormel::platform
