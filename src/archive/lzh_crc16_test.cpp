/*
 * Checks the CRC against known sums, then checks that feeding a text in pieces gives the same sum
 * as feeding it whole.
 */
#include "archive/lzh_crc16.h"

#include <gtest/gtest.h>

#include <string_view>

namespace kormel::archive {
namespace {

std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(LzhCrc16, KnownValues) {
  struct Case {
    std::string_view text;
    std::uint16_t crc;
  };
  // CRC-16/ARC, the sum LZH uses; "123456789" is the catalogue's check value.
  const Case cases[] = {
      {"", 0x0000},
      {"123456789", 0xBB3D},
      {"a", 0xE8C1},
      {std::string_view("\0\0\0\0", 4), 0x0000},
      {"\xFF", 0x4040},
  };
  for (const Case& c : cases) EXPECT_EQ(LzhCrc16Of(Bytes(c.text)), c.crc) << c.text;
}

TEST(LzhCrc16, PiecesSumAsTheWhole) {
  std::string text;
  for (int i = 0; i < 301; ++i) text += static_cast<char>(i * 37 + 11);
  std::uint16_t whole = LzhCrc16Of(Bytes(text));
  // Piece sizes 1 to 13 leave each possible remainder after the four-byte steps, so sums are
  // carried over from both loops of Update. A cut of 0 stands for the whole text at once, as
  // pieces of no bytes would never finish.
  for (std::size_t cut = 0; cut <= 13; ++cut) {
    LzhCrc16 crc;
    std::string_view rest = text;
    while (!rest.empty()) {
      std::size_t n = std::min(rest.size(), cut == 0 ? rest.size() : cut);
      crc.Update(Bytes(rest.substr(0, n)));
      rest.remove_prefix(n);
    }
    EXPECT_EQ(crc.value(), whole) << cut;
  }
}

}  // namespace
}  // namespace kormel::archive
