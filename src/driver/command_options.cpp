/*
 * Gives the complete answer to an option as a string and writes nothing itself; an empty optional
 * tells the caller to go on with a run.
 */
#include "driver/command_options.h"

#include "platform/manual.h"

namespace kormel::driver {

std::optional<std::string> OptionAnswer(std::string_view commandTail) {
  // The version macro must be a string literal, since it is joined to its neighbours at compile
  // time.
  if (commandTail == "--version") return std::string("kormel " KORMEL_VERSION_TEXT "\n");
  if (commandTail != "--help") return std::nullopt;
  // As a std::string it lets the literals below be joined with +.
  const std::string manual(platform::ManualName());
  return "Usage: kormel [SELECTOR]\n"
         "Copies the FidoNet mailer's activity log into a day copy, collects its error\n"
         "and transfer lines and archives the day copy: once a day, in the node's\n"
         "directory. kormel reads kormel.cfg there; kormel 2 reads kormel2.cfg (the\n"
         "selector is one character). A good run's screen ends with Done!; the exit\n"
         "status is 0 whatever happened.\n"
         "  --help     show this text\n"
         "  --version  show the version\n"
         "The manual: " + manual + "\n";
}

}  // namespace kormel::driver
