/*
 * Computes the CRC with lookup tables built at compile time. Update folds four bytes per step and
 * the last few singly, carrying the sum in value_, so pieces may be cut anywhere.
 */
#include "archive/lzh_crc16.h"

#include <array>

namespace kormel::archive {
namespace {

// Four tables, so that four bytes fold per step: the sum runs over a whole
// day copy before the member is written.
using Tables = std::array<std::array<std::uint16_t, 256>, 4>;

constexpr Tables MakeTables() {
  Tables tables{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    unsigned sum = byte;
    for (int bit = 0; bit < 8; ++bit) sum = (sum & 1) ? (sum >> 1) ^ 0xA001u : sum >> 1;
    tables[0][byte] = static_cast<std::uint16_t>(sum);
  }
  for (unsigned byte = 0; byte < 256; ++byte) {
    for (int k = 1; k < 4; ++k) {
      unsigned before = tables[k - 1][byte];
      // Table k holds the sum of a byte followed by k zero bytes. This needs table 0 complete,
      // hence the second loop.
      tables[k][byte] = static_cast<std::uint16_t>((before >> 8) ^ tables[0][before & 0xFF]);
    }
  }
  return tables;
}

constexpr Tables kTables = MakeTables();

}  // namespace

void LzhCrc16::Update(std::span<const std::uint8_t> bytes) {
  unsigned sum = value_;
  const std::uint8_t* p = bytes.data();
  std::size_t left = bytes.size();
  for (; left >= 4; left -= 4, p += 4) {
    unsigned low = sum ^ (p[0] | (unsigned{p[1]} << 8));
    // The old sum's 16 bits are used up by the first two bytes, so p[2] and p[3] index directly.
    // p[0] has three bytes after it and takes table 3.
    sum = kTables[3][low & 0xFF] ^ kTables[2][low >> 8] ^ kTables[1][p[2]] ^ kTables[0][p[3]];
  }
  for (; left > 0; --left, ++p) sum = (sum >> 8) ^ kTables[0][(sum ^ *p) & 0xFF];
  value_ = static_cast<std::uint16_t>(sum);
}

std::uint16_t LzhCrc16Of(std::span<const std::uint8_t> bytes) {
  LzhCrc16 crc;
  crc.Update(bytes);
  return crc.value();
}

}  // namespace kormel::archive
