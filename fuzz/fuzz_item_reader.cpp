// Fuzzes the configuration reader: items are read from the input until it
// ends, each compared with a plain byte-by-byte reading of the item rules,
// and each read as a number. A failure is a finding unless it is one the
// operation may raise: 62 for an item past the end, 6 or 13 for a number.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "base/failure.h"
#include "files/input_source.h"
#include "run/item_reader.h"
#include "run/number_reader.h"
#include "text_input.h"

namespace {

using kormel::base::Failure;

[[noreturn]] void Finding(const char* what, std::string_view detail = {}) {
  std::fprintf(stderr, "FINDING: %s [%.*s]\n", what, static_cast<int>(detail.size()), detail.data());
  std::abort();
}

// Counts what the reader uses up, to see that every item moves on.
class CountingInput final : public kormel::files::InputSource {
 public:
  explicit CountingInput(kormel::files::InputSource& inner) : inner_(inner) {}
  std::string_view Available() override { return inner_.Available(); }
  void Consume(std::size_t count) override {
    if (count > inner_.Available().size()) Finding("consumed more than available");
    inner_.Consume(count);
    used += count;
  }
  std::size_t used = 0;

 private:
  kormel::files::InputSource& inner_;
};

// The item rules read literally, one byte at a time over the whole text.
class ReferenceItems {
 public:
  explicit ReferenceItems(std::string_view text) : text_(text.substr(0, text.find('\x1a'))) {}

  // nullopt where the reader must raise 62.
  std::optional<std::string> Next() {
    while (Peek() == ' ') ++pos_;
    if (Peek() < 0) return std::nullopt;
    if (Peek() == '"') {
      ++pos_;
      return Quoted();
    }
    return Unquoted();
  }
  std::size_t position() const { return pos_; }

 private:
  int Peek() const { return pos_ < text_.size() ? static_cast<unsigned char>(text_[pos_]) : -1; }

  std::string Quoted() {
    std::string value;
    for (;;) {
      const int c = Peek();
      if (c < 0) return value;
      ++pos_;
      if (c == '"') break;
      if (c != 0) value += static_cast<char>(c);
    }
    while (Peek() == ' ') ++pos_;
    if (Peek() == ',') {
      ++pos_;
    } else if (Peek() == '\r') {
      ++pos_;
      if (Peek() == '\n') ++pos_;
    }
    return value;
  }

  std::string Unquoted() {
    std::string collected;
    int last = -1;  // the byte read before, collected or not
    for (;;) {
      const int c = Peek();
      if (c < 0) break;
      ++pos_;
      if (c == ',') break;
      if (c == '\r' && last != '\n') {
        if (Peek() == '\n') ++pos_;
        break;
      }
      last = c;
      if (c == '\n' || c == '\r' || c == 0) continue;
      collected += static_cast<char>(c);
    }
    std::size_t start = 0;
    while (start < collected.size() && (collected[start] == ' ' || collected[start] == '\t')) ++start;
    if (start < collected.size() && collected[start] == '"') {
      std::string value;
      for (std::size_t i = start + 1; i < collected.size() && collected[i] != '"'; ++i) value += collected[i];
      return value;
    }
    std::size_t end = collected.size();
    while (end > start && collected[end - 1] == ' ') --end;
    return collected.substr(start, end - start);
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

// The number's outcome: its value, or the number of the failure it raised.
struct NumberOutcome {
  bool failed = false;
  int error = 0;
  std::int16_t value = 0;
  bool operator==(const NumberOutcome&) const = default;
};

NumberOutcome ReadNumber(std::string_view item) {
  NumberOutcome outcome;
  try {
    outcome.value = kormel::run::IntegerOfItem(item);
  } catch (const Failure& failure) {
    if (failure.number() != 6 && failure.number() != 13) Finding("number raised an unexpected number", item);
    outcome.failed = true;
    outcome.error = failure.number();
  }
  return outcome;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A plain decimal of a few digits, which strtod reads the same way.
bool IsPlainDecimal(std::string_view item) {
  std::size_t i = 0;
  if (i < item.size() && (item[i] == '+' || item[i] == '-')) ++i;
  std::size_t digits = 0;
  bool point = false;
  for (; i < item.size(); ++i) {
    if (IsDigit(item[i])) {
      ++digits;
    } else if (item[i] == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  return digits > 0 && digits <= 15;
}

void CheckNumber(const std::string& item) {
  const NumberOutcome outcome = ReadNumber(item);

  // Nothing after the number changes it, and no number goes on into an x.
  if (!(ReadNumber(item + "x") == outcome)) Finding("a trailing x changed the number", item);

  if (IsPlainDecimal(item)) {
    const double expected = std::strtod(item.c_str(), nullptr);
    double value = 0;
    try {
      value = kormel::run::NumberOfItem(item);
    } catch (const Failure&) {
      Finding("a plain decimal failed", item);
    }
    if (value != expected) Finding("a plain decimal read wrong", item);
    const double rounded = std::nearbyint(expected);
    const bool fits = rounded >= -32768 && rounded <= 32767;
    if (fits != !outcome.failed) Finding("range of a plain decimal", item);
    if (fits && outcome.value != rounded) Finding("rounding of a plain decimal", item);
  }

  // A text that does not begin with a number is 0.
  std::size_t start = item.find_first_not_of(" \t\n");
  if (start != std::string::npos) {
    const char c = item[start];
    const bool mayBegin = IsDigit(c) || c == '+' || c == '-' || c == '.' || c == '&' || c == '\r';
    if (!mayBegin && !(outcome == NumberOutcome{})) Finding("a text without a number is not 0", item);
  } else if (!(outcome == NumberOutcome{})) {
    Finding("a blank item is not 0", item);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t blockSize = data[0] == 0 ? 512 : data[0];
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);

  kormel::test_support::TextInput source(text, blockSize);
  CountingInput input(source);
  ReferenceItems reference(text);
  // More than the nine of a configuration, to reach the items that follow odd ones.
  for (int n = 0; n < 64; ++n) {
    const std::optional<std::string> expected = reference.Next();
    std::string item;
    const std::size_t before = input.used;
    try {
      item = kormel::run::ReadItem(input);
    } catch (const Failure& failure) {
      if (failure.number() != 62) Finding("ReadItem raised an unexpected number");
      if (expected) Finding("ReadItem raised 62 before the end", *expected);
      return 0;
    }
    if (!expected) Finding("ReadItem gave an item past the end", item);
    if (item != *expected) Finding("item differs from the rules", item);
    if (input.used == before) Finding("ReadItem used up nothing");
    if (input.used != reference.position()) Finding("ReadItem stopped elsewhere than the rules");
    if (item.find('\0') != std::string::npos) Finding("item holds a NUL");
    CheckNumber(item);
  }
  return 0;
}
