// What the LZH unit tests share: archives in memory, packing and unpacking
// whole buffers, and the kinds of data they are tried on.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "archive/lzh_decoder.h"
#include "archive/lzh_encoder.h"
#include "archive/lzh_header.h"

namespace kormel::archive::testing {

using Bytes = std::vector<std::uint8_t>;

/// An archive held in memory.
class MemoryArchive : public LzhByteSource {
 public:
  explicit MemoryArchive(Bytes bytes) : bytes_(std::move(bytes)) {}
  std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) override {
    if (offset >= bytes_.size()) return 0;
    std::size_t n = std::min<std::size_t>(into.size(), bytes_.size() - offset);
    std::memcpy(into.data(), bytes_.data() + offset, n);
    return n;
  }

 private:
  Bytes bytes_;
};

/// What packing gave.
struct Packed {
  Bytes bytes;
  std::uint16_t crc;
};

/// The data packed as -lh5-, handed in `piece` bytes at a time.
inline Packed Pack(const Bytes& data, unsigned threads, std::size_t chunk = kLzhChunkBytes, std::size_t piece = 65536) {
  Packed packed;
  LzhEncoder encoder(threads, [&](std::span<const std::uint8_t> out) { packed.bytes.insert(packed.bytes.end(), out.begin(), out.end()); }, chunk);
  for (std::size_t at = 0; at < data.size(); at += piece) {
    encoder.Write(std::span(data).subspan(at, std::min(piece, data.size() - at)));
  }
  encoder.Finish();
  packed.crc = encoder.crc();
  return packed;
}

/// What unpacking gave: the bytes, or why it stopped.
struct Unpacked {
  Bytes bytes;
  const char* fault = nullptr;
};

/// Unpacks the whole of `packed`, handed out `piece` bytes at a time.
inline Unpacked Unpack(const Bytes& packed, int window_bits, std::uint64_t size, std::size_t piece = 4096) {
  std::size_t given = 0;
  LzhDecoder decoder(window_bits, size, [&](std::span<std::uint8_t> into) {
    std::size_t n = std::min({into.size(), piece, packed.size() - given});
    std::memcpy(into.data(), packed.data() + given, n);
    given += n;
    return n;
  });
  Unpacked result;
  std::vector<std::uint8_t> buffer(1000);
  for (;;) {
    std::size_t n = decoder.Read(buffer);
    result.bytes.insert(result.bytes.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n));
    if (n < buffer.size()) break;
  }
  result.fault = decoder.fault();
  return result;
}

inline Bytes RandomBytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  Bytes bytes(size);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  return bytes;
}

/// Lines as a mailer's log has them, varied enough to give real matches.
inline Bytes LogText(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  const char* words[] = {"Scanning outbound for", "Calling", "Connect 33600/ARQ/V42BIS", "Sent", "Received",
                         "bytes,", "cps", "No carrier from", "Event started", "packets waiting"};
  std::string text;
  while (text.size() < size) {
    char line[160];
    std::snprintf(line, sizeof line, "%c %02u:%02u:%02u  %s 2:%u/%u.%u %s %u\r\n", "+~*%$! "[random() % 7],
                  static_cast<unsigned>(random() % 24), static_cast<unsigned>(random() % 60),
                  static_cast<unsigned>(random() % 60), words[random() % 10], static_cast<unsigned>(200 + random() % 300),
                  static_cast<unsigned>(random() % 999), static_cast<unsigned>(random() % 9), words[random() % 10],
                  static_cast<unsigned>(random() % 200000));
    text += line;
  }
  text.resize(size);
  return Bytes(text.begin(), text.end());
}

}  // namespace kormel::archive::testing
