// kormel: the mailer log's day copy, its error and transfer lines, and the
// day's archive, once a day.
#include "platform/command_tail.h"
#include "platform/terminal.h"
#include "run/run_driver.h"

int main(int argc, char** argv) {
  kormel::platform::OpenMissingStandardStreams();
  kormel::platform::InstallInterruptHandlers();
  return kormel::run::RunDriver(kormel::platform::CommandTail(argc, argv),
                                kormel::platform::Screen());
}
