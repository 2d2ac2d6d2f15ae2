// A stand-in for a file's input, for the unit tests and fuzz targets.
#pragma once

#include <cstddef>
#include <string_view>

#include "files/input_source.h"

namespace kormel::test_support {

/// Input from a text held in memory, handed out in blocks of at most
/// `blockSize` bytes; the end-of-file mark 1Ah ends it as it ends a file.
class TextInput final : public files::InputSource {
 public:
  explicit TextInput(std::string_view text, std::size_t blockSize = 512)
      : text_(text.substr(0, text.find('\x1a'))), blockSize_(blockSize ? blockSize : 1) {}

  std::string_view Available() override {
    std::size_t blockEnd = (position_ / blockSize_ + 1) * blockSize_;
    if (blockEnd > text_.size()) blockEnd = text_.size();
    return text_.substr(position_, blockEnd - position_);
  }
  void Consume(std::size_t count) override { position_ += count; }

 private:
  std::string_view text_;
  std::size_t blockSize_;
  std::size_t position_ = 0;
};

}  // namespace kormel::test_support
