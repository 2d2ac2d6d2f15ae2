// kormel: the mailer log's day copy, its error and transfer lines, and the
// day's archive, once a day.
#include "driver/run_driver.h"
#include "platform/command_tail.h"
#include "platform/terminal.h"

int main(int argc, char** argv) {
  kormel::platform::OpenMissingStandardStreams();
  kormel::platform::InstallInterruptHandlers();
  return kormel::driver::RunOnce(kormel::platform::CommandTail(argc, argv),
                                 kormel::platform::Screen());
}
