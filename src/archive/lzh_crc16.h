// The CRC-16 that LZH archives carry for a member's data and for a level-2
// header: the reflected polynomial 0xA001 (x^16 + x^15 + x^2 + 1), starting
// at 0, with no final inversion.
#pragma once

#include <cstdint>
#include <span>

namespace kormel::archive {

/// A running CRC-16 over bytes handed in piece by piece.
class LzhCrc16 {
 public:
  /// Folds the bytes into the sum.
  void Update(std::span<const std::uint8_t> bytes);
  /// The sum of everything handed in so far.
  std::uint16_t value() const { return value_; }

 private:
  std::uint16_t value_ = 0;
};

/// The CRC-16 of one piece of bytes.
std::uint16_t LzhCrc16Of(std::span<const std::uint8_t> bytes);

}  // namespace kormel::archive
