#include "base/text.h"

namespace kormel::base {

std::string NumberText(long number) {
  std::string text = number < 0 ? "-" : " ";
  // Negated as unsigned, so that the most negative number has its digits too.
  const unsigned long magnitude =
      number < 0 ? 0 - static_cast<unsigned long>(number) : static_cast<unsigned long>(number);
  text += std::to_string(magnitude);
  text += ' ';
  return text;
}

std::string UpperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = UpperCaseLetter(c);
  return upper;
}

}  // namespace kormel::base
