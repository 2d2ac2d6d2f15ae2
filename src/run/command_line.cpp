/*
 * Normalises the command tail, stores its length and text in the settings, and reports a text that
 * is too long on the screen and in the error log.
 */
#include "run/command_line.h"

#include "base/text.h"
#include "files/file_names.h"
#include "run/error_log.h"

namespace kormel::run {

std::string CommandLineText(std::string_view tail) {
  const std::size_t start = tail.find_first_not_of(' ');
  if (start == std::string_view::npos) return {};
  tail.remove_prefix(start);
  // The length of 2 is needed, since a plain literal would end before its NUL. Without a CR or NUL
  // the whole tail stays.
  tail = tail.substr(0, tail.find_first_of(std::string_view("\r\0", 2)));
  return base::UpperCase(tail);
}

void CheckCommandLine(base::RunSettings& settings, std::string_view tail,
                      platform::Console& screen) {
  const std::string text = CommandLineText(tail);
  settings.commandLength = static_cast<std::int16_t>(text.size() > 32767 ? 32767 : text.size());
  if (text.size() > 1) {
    screen.Write("Invalid coomand line arguments -");
    screen.EndLine();
    screen.Write(text);
    screen.EndLine();
    screen.Write("Correct parameters and try again.");
    screen.EndLine();
    AppendErrorLogRecord("Invalid command line arguments - ", text);
    settings.commandLineRejected = base::kYes;
  }
  // Set for a rejected text too; commandLineRejected tells the two apart.
  settings.selector = text;
}

}  // namespace kormel::run
