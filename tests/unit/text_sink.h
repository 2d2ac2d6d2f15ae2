// A stand-in for the console's sink, for the unit tests and fuzz targets.
#pragma once

#include <string>
#include <string_view>

#include "platform/console.h"

namespace kormel::test_support {

/// A sink that keeps the console's bytes in memory, standing for a terminal
/// or for a redirected file; the tests read what it holds.
class TextSink final : public platform::ConsoleSink {
 public:
  explicit TextSink(bool terminal) : terminal_(terminal) {}
  void Write(std::string_view bytes) override { text.append(bytes); }
  bool IsTerminal() const override { return terminal_; }
  std::string text;

 private:
  bool terminal_;
};

}  // namespace kormel::test_support
