#include "run/configuration.h"

#include "files/channels.h"
#include "run/failure.h"
#include "run/item_reader.h"

namespace kormel::run {

void ReadConfiguration(RunSettings& settings) {
  files::OpenFile("kormel" + settings.selector + ".cfg", kConfigurationChannel,
                  files::OpenMode::input);
  files::InputSource& input = files::InputOf(kConfigurationChannel);
  settings.configurationPath = input.Name();
  for (int n = 1; n <= item::kCount; ++n) {
    const FailureSubject subject("", ItemSubject(settings, n));
    settings.items[n] = ReadItem(input);
  }
  files::CloseChannels({kConfigurationChannel});
}

}  // namespace kormel::run
