#include "run/item_reader.h"

#include "base/failure.h"

namespace kormel::run {
namespace {

constexpr int kEnd = -1;
constexpr int kCR = '\r';
constexpr int kLF = '\n';

int Next(files::InputSource& input) {
  const int byte = input.Peek();
  if (byte != kEnd) input.Consume(1);
  return byte;
}

// A CR ends an item together with an LF right behind it.
void TakeLineFeedAfterCR(files::InputSource& input) {
  if (input.Peek() == kLF) input.Consume(1);
}

std::string QuotedItem(files::InputSource& input) {
  std::string value;
  int byte;
  while ((byte = Next(input)) != kEnd && byte != '"') {
    if (byte != 0) value += static_cast<char>(byte);
  }
  if (byte == kEnd) return value;
  while (input.Peek() == ' ') input.Consume(1);
  const int after = input.Peek();
  if (after == ',') {
    input.Consume(1);
  } else if (after == kCR) {
    input.Consume(1);
    TakeLineFeedAfterCR(input);
  }
  return value;
}

std::string UnquotedItem(files::InputSource& input) {
  std::string collected;
  bool afterLineFeed = false;
  for (int byte; (byte = Next(input)) != kEnd;) {
    if (byte == ',') break;
    if (byte == kCR && !afterLineFeed) {
      TakeLineFeedAfterCR(input);
      break;
    }
    // An LF, and a CR right behind one, are dropped without ending the item.
    const bool drop = byte == kLF || byte == kCR || byte == 0;
    afterLineFeed = byte == kLF;
    if (!drop) collected += static_cast<char>(byte);
  }
  const std::size_t first = collected.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  if (collected[first] == '"') {
    // A quote that came after a tab or a line feed still opens a quoted text.
    const std::size_t close = collected.find('"', first + 1);
    return collected.substr(first + 1, close == std::string::npos ? std::string::npos : close - first - 1);
  }
  const std::size_t last = collected.find_last_not_of(' ');
  return collected.substr(first, last - first + 1);
}

}  // namespace

std::string ReadItem(files::InputSource& input) {
  while (input.Peek() == ' ') input.Consume(1);
  const int first = input.Peek();
  if (first == kEnd) {
    base::RaiseError(base::error::kInputPastEndOfFile, base::Because("The file ends before it"));
  }
  if (first == '"') {
    input.Consume(1);
    return QuotedItem(input);
  }
  return UnquotedItem(input);
}

}  // namespace kormel::run
