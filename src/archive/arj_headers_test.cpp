/*
 * Builds small ARJ archives in memory and checks what ReadArjEntries lists and what it refuses.
 * Archive strings together a main header, two entries with their data and the end mark, and Read
 * serves those bytes through a bounds-checked callback. The refusal cases are made by damaging a
 * good archive in one place or by setting an entry flag.
 */
#include "archive/arj_headers.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>

#include "archive/host_file.h"
#include "base/failure.h"

namespace kormel::archive {
namespace {

void Put16(Bytes& out, unsigned value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}
void Put32(Bytes& out, std::uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

// One header as arj writes it: id, size, the basic part, its CRC, and no
// extended header.
void PutHeader(Bytes& out, std::uint8_t os, std::uint8_t flags, std::uint8_t type, std::uint32_t stamp,
               std::uint32_t packed, std::uint32_t size, std::uint32_t crc, const std::string& name) {
  // The leading 30 is the length of the fixed part: these 8 bytes, four 32-bit fields and three
  // 16-bit ones, 8 + 16 + 6. The name must therefore start at index 30.
  Bytes basic{30, 11, 1, os, flags, 1, type, 0};
  Put32(basic, stamp);
  Put32(basic, packed);
  Put32(basic, size);
  Put32(basic, crc);
  Put16(basic, 0);
  Put16(basic, 0644);
  Put16(basic, 0);
  basic.insert(basic.end(), name.begin(), name.end());
  basic.push_back(0);
  basic.push_back(0);  // no comment
  out.push_back(0x60);
  out.push_back(0xEA);
  Put16(out, static_cast<unsigned>(basic.size()));
  out.insert(out.end(), basic.begin(), basic.end());
  Put32(out, static_cast<std::uint32_t>(crc32_z(0, basic.data(), basic.size())));
  Put16(out, 0);
}

// The flags go to the entries alone. The main header keeps 0, so a flagged archive is refused for
// its entry and not for its main header.
Bytes Archive(std::uint8_t os = 2, std::uint8_t entryFlags = 0) {
  Bytes out;
  PutHeader(out, os, 0, 2, 0x6B2F0654, 0, 0, 0, "MONTH.ARJ");
  // The packed size, 3, must match the data bytes put in next, or the reader would look for the
  // second entry in the wrong place. The size 7 and the CRC are free, as the reader does not
  // decode the data.
  PutHeader(out, os, entryFlags, 1, 0x6B2F0654, 3, 7, 0x12345678, "FDLOG.075");
  out.insert(out.end(), {'a', 'b', 'c'});
  PutHeader(out, os, entryFlags, 1, 0x5D9A0000, 2, 5, 0x9ABCDEF0, "FDLOG.076");
  out.insert(out.end(), {'d', 'e'});
  out.insert(out.end(), {0x60, 0xEA, 0, 0});
  return out;
}

std::vector<ArjEntry> Read(const Bytes& bytes) {
  return ReadArjEntries(
      [&](std::uint64_t offset, std::span<std::uint8_t> into) {
        if (offset + into.size() > bytes.size()) Refuse("cannot read", "the test archive", "it ends sooner");
        std::memcpy(into.data(), bytes.data() + offset, into.size());
      },
      bytes.size(), "MONTH.ARJ");
}

TEST(ArjHeadersTest, ListsEachEntryWithItsSizesCrcTimeAndWhereItsDataLies) {
  const Bytes bytes = Archive();
  const std::vector<ArjEntry> entries = Read(bytes);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "FDLOG.075");
  EXPECT_EQ(entries[0].size, 7u);
  EXPECT_EQ(entries[0].compressedSize, 3u);
  EXPECT_EQ(entries[0].crc, 0x12345678u);
  EXPECT_EQ(bytes[entries[0].dataOffset], 'a');
  EXPECT_EQ(entries[1].name, "FDLOG.076");
  EXPECT_EQ(bytes[entries[1].dataOffset], 'd');
  EXPECT_EQ(entries[1].stamp, 0x5D9A0000u);
  EXPECT_TRUE(StampIsUnixTime(entries[1]));
  EXPECT_FALSE(StampIsUnixTime(Read(Archive(0))[0]));  // an MS-DOS host keeps DOS form
}

TEST(ArjHeadersTest, RefusesWhatIsNoWholeUndamagedSingleArchive) {
  const Bytes good = Archive();
  Bytes crc = good;
  // The main header takes 4 + 41 + 4 + 2 = 51 bytes and the next lead 4 more, so byte 60 is
  // basic[5], the method.
  crc[60] ^= 1;  // inside the first entry's basic header
  Bytes cut = good;
  // Two data bytes and four of the end mark: the header stays whole, but its data runs past the
  // end.
  cut.resize(cut.size() - 6);  // the last entry's data and the end mark
  Bytes noEnd = good;
  noEnd.resize(noEnd.size() - 4);
  Bytes notArj = good;
  notArj[0] = 'P';
  for (const Bytes& bad : {crc, cut, noEnd, notArj, Archive(2, 0x01), Archive(2, 0x04), Bytes{}}) {
    EXPECT_THROW(Read(bad), base::Failure);
  }
}

}  // namespace
}  // namespace kormel::archive
