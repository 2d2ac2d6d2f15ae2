// Damaged archives and packed data: every fault ends in a Failure (or, for
// the unpacker, a reason), never in wrong data passed as sound, a crash or a
// hang.
#include <gtest/gtest.h>

#include "archive/lzh_member_reader.h"
#include "archive/lzh_walker.h"
#include "base/failure.h"
#include "lzh_test_data.h"

namespace kormel::archive {
namespace {

using testing::Bytes;

std::int64_t AsUtc(const LzhCivilTime& t) { return t.year * 400000 + t.month * 40000 + t.second; }

Bytes Archive(const Bytes& data) {
  testing::Packed packed = testing::Pack(data, 1);
  Bytes out = WriteLzhLevel2Header({"FDLOG.076", 1766700000, LzhMethod::lh5, packed.bytes.size(), data.size(), packed.crc});
  out.insert(out.end(), packed.bytes.begin(), packed.bytes.end());
  out.push_back(0);
  return out;
}

// Whether the archive lists and reads back to exactly `data`; a Failure is
// the other sound outcome, and anything else fails the test.
bool ReadsBackTo(const Bytes& archive_bytes, const Bytes& data) {
  testing::MemoryArchive archive(archive_bytes);
  try {
    LzhListing listing = ListLzhMembers(archive, AsUtc);
    if (listing.members.size() != 1) return false;
    LzhMemberReader reader(archive, listing.members[0]);
    Bytes out;
    std::vector<std::uint8_t> buffer(4096);
    for (std::size_t n; (n = reader.Read(buffer)) > 0;) {
      out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n));
      if (out.size() > data.size() + buffer.size()) ADD_FAILURE() << "reads on past its size";
      if (n < buffer.size()) break;
    }
    if (out != data) ADD_FAILURE() << "wrong data read as sound";
    return true;
  } catch (const base::Failure&) {
    return false;
  }
}

TEST(LzhDamage, EveryChangedByteFailsOrReadsTheSameData) {
  Bytes data = testing::LogText(3000, 9);
  Bytes sound = Archive(data);
  ASSERT_TRUE(ReadsBackTo(sound, data));
  int failed = 0;
  for (std::size_t at = 0; at + 1 < sound.size(); ++at) {
    for (std::uint8_t flip : {0x01, 0x80, 0xFF}) {
      Bytes bad = sound;
      bad[at] ^= flip;
      if (!ReadsBackTo(bad, data)) ++failed;
    }
  }
  // What may change unnoticed is what the data does not depend on: the bits
  // padding the last byte, a block's count beyond the data's end, a bit of
  // a tree no code uses, an extended header's type (then unknown, and so
  // passed over).
  EXPECT_GE(failed, static_cast<int>(3 * (sound.size() - 2) * 99 / 100));
}

TEST(LzhDamage, EveryCutFailsUnlessOnlyTheEndMarkGoes) {
  Bytes data = testing::LogText(2000, 3);
  Bytes sound = Archive(data);
  for (std::size_t size = 1; size + 1 < sound.size(); ++size) {
    EXPECT_FALSE(ReadsBackTo(Bytes(sound.begin(), sound.begin() + static_cast<std::ptrdiff_t>(size)), data)) << size;
  }
  EXPECT_TRUE(ReadsBackTo(Bytes(sound.begin(), sound.end() - 1), data));
}

TEST(LzhDamage, RandomPackedDataStopsWithAReason) {
  for (unsigned seed = 0; seed < 300; ++seed) {
    Bytes junk = testing::RandomBytes(1 + seed * 7, seed);
    for (int window : {13, 15, 16}) {
      testing::Unpacked out = testing::Unpack(junk, window, 1u << 20, 1 + seed % 5);
      EXPECT_NE(out.fault, nullptr) << seed;
      EXPECT_LT(out.bytes.size(), 1u << 20);
    }
  }
  // Sound data's tail cut off or its size overstated.
  Bytes text = testing::LogText(100000, 4);
  Bytes packed = testing::Pack(text, 1).bytes;
  EXPECT_NE(testing::Unpack(Bytes(packed.begin(), packed.end() - 10), 13, text.size()).fault, nullptr);
  EXPECT_NE(testing::Unpack(packed, 13, text.size() + 1).fault, nullptr);
}

TEST(LzhDamage, RandomHeadersFailCleanly) {
  for (unsigned seed = 0; seed < 2000; ++seed) {
    Bytes junk = testing::RandomBytes(30 + seed % 300, seed);
    junk[20] = static_cast<std::uint8_t>(seed % 4);  // the levels, and one beyond
    junk[2] = junk[6] = '-';                         // the dashes of a method's name
    // Odd seeds try the shortest base headers too.
    junk[0] = static_cast<std::uint8_t>(seed & 1 ? seed % 40 + 1 : junk[0] | 1);
    // Levels 0 and 1 get their sum right, so that the reading goes on past it.
    if (junk[20] < 2 && junk[0] + 2u <= junk.size()) {
      std::uint8_t sum = 0;
      for (std::size_t i = 2; i < junk[0] + 2u; ++i) sum = static_cast<std::uint8_t>(sum + junk[i]);
      junk[1] = sum;
    }
    testing::MemoryArchive archive(junk);
    try {
      LzhListing listing = ListLzhMembers(archive, AsUtc);
      for (const auto& member : listing.members) EXPECT_LE(member.end_offset(), junk.size());
    } catch (const base::Failure&) {
    }
  }
}

}  // namespace
}  // namespace kormel::archive
