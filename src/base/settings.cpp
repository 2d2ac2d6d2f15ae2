#include "base/settings.h"

#include "base/text.h"

namespace kormel::base {

bool FirstLetterIs(std::string_view text, char letter) {
  if (text.empty()) return false;
  return UpperCaseLetter(text.front()) == letter;
}

std::string ItemSubject(const RunSettings& settings, int number, bool shown) {
  // Enough of the item to recognise it; an item may be megabytes long.
  constexpr std::size_t kShownLength = 40;
  std::string subject = "configuration item " + std::to_string(number);
  if (shown) {
    const std::string& text = settings.items[number];
    subject += " (\"" + text.substr(0, kShownLength) + (text.size() > kShownLength ? "...\")" : "\")");
  }
  return subject + " of " + settings.configurationPath;
}

}  // namespace kormel::base
