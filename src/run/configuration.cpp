/*
 * Opens the configuration file that the selector picks, reads its items in order into the settings
 * and closes it.
 */
#include "run/configuration.h"

#include "base/failure.h"
#include "files/channels.h"
#include "run/item_reader.h"

namespace kormel::run {

void ReadConfiguration(base::RunSettings& settings) {
  files::OpenFile("kormel" + settings.selector + ".cfg", kConfigurationChannel,
                  files::OpenMode::input);
  files::InputSource& input = files::InputOf(kConfigurationChannel);
  settings.configurationPath = input.Name();
  for (int n = 1; n <= base::item::kCount; ++n) {
    const base::FailureSubject subject("", base::ItemSubject(settings, n));
    // Items count from 1. A file that ends early makes ReadItem raise, which leaves the channel
    // for EndRun to close.
    settings.items[n] = ReadItem(input);
  }
  files::CloseChannels({kConfigurationChannel});
}

}  // namespace kormel::run
