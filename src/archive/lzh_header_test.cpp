/*
 * Checks the header reader against headers from two sources: WriteLzhLevel2Header for level 2, and
 * OldHeader, which builds levels 0 and 1 by hand. Some tests read a single header back; others
 * join headers and data into an archive in memory, list it with ListLzhMembers and unpack the
 * members through LzhMemberReader. A test that alters a finished level 2 header must clear its CRC
 * field and sum it again, or the reader refuses it. OneHourEast takes the place of the system's
 * zone, so the expected times are the same on any machine.
 */
#include "archive/lzh_header.h"

#include <gtest/gtest.h>

#include "archive/lzh_crc16.h"
#include "archive/lzh_header_bytes.h"
#include "archive/lzh_member_reader.h"
#include "archive/lzh_walker.h"
#include "base/failure.h"
#include "lzh_test_data.h"

namespace kormel::archive {
namespace {

using testing::Bytes;
using testing::MemoryArchive;

// A local zone one hour east of UTC, a day's seconds counted by hand.
std::int64_t OneHourEast(const LzhCivilTime& t) {
  auto days_from_civil = [](int y, int m, int d) {
    // Years are counted from March, which puts the leap day last; January and February belong to
    // the year before.
    y -= m <= 2;
    int era = (y >= 0 ? y : y - 399) / 400;
    int yoe = y - era * 400;
    // Days since 1 March. For 25 December the month counts as 9, (153 * 9 + 2) / 5 is 275, and 24
    // more days give 299.
    int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 400 years have 146097 days, and 719468 days lie between 1 March of year 0 and 1 January
    // 1970.
    return static_cast<std::int64_t>(era) * 146097 + doe - 719468;
  };
  // Local clocks are an hour ahead, so UTC is 3600 seconds less.
  return days_from_civil(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 + t.second - 3600;
}

Bytes Text(std::string_view text) { return Bytes(text.begin(), text.end()); }

// A member's header and data, written as the archiver writes them.
Bytes Member(const std::string& name, const Bytes& data, std::int64_t time) {
  testing::Packed packed = testing::Pack(data, 1);
  LzhNewMember member{name, time, LzhMethod::lh5, packed.bytes.size(), data.size(), packed.crc};
  Bytes out = WriteLzhLevel2Header(member);
  out.insert(out.end(), packed.bytes.begin(), packed.bytes.end());
  return out;
}

Bytes ReadAll(LzhByteSource& archive, const LzhMemberHeader& member) {
  LzhMemberReader reader(archive, member);
  Bytes out;
  // Smaller than the longer test data, so a member of 50000 bytes takes 17 reads, the last of 2000
  // bytes.
  std::vector<std::uint8_t> buffer(3000);
  for (;;) {
    std::size_t n = reader.Read(buffer);
    out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n));
    // Tested after the insert, so the short last piece is kept. Data that fills the buffer exactly
    // needs one more read, which returns 0.
    if (n < buffer.size()) return out;
  }
}

TEST(LzhLevel2Header, ReadsBackWhatWasWritten) {
  struct Case {
    std::string name;
    std::uint64_t packed, original;
  };
  // Names whose headers come to 255, 256 and 257 bytes: 256 gets a pad byte.
  const Case cases[] = {
      {"FDLOG.076", 123, 456},
      {"logs/2026/FDLOG.358", 0, 0},
      {std::string(255 - 42, 'n'), 1, 1},
      {std::string(256 - 42, 'n'), 0xFFFFFFFFu, 0xFFFFFFFFu},
      {std::string(257 - 42, 'n'), 7, 9},
  };
  for (const Case& c : cases) {
    LzhNewMember member{c.name, 1766700000, LzhMethod::lh5, c.packed, c.original, 0xBEEF};
    Bytes header = WriteLzhLevel2Header(member);
    // A first byte of 0 would be taken for the end mark, and the reader would find no member.
    EXPECT_NE(header[0], 0) << c.name;
    // The archive holds the header alone: reading it never touches the data, so the sizes and the
    // CRC may be invented.
    MemoryArchive archive(header);
    auto read = ReadLzhHeader(archive, 0, OneHourEast);
    ASSERT_TRUE(read) << c.name;
    EXPECT_EQ(read->name, c.name);
    EXPECT_EQ(read->level, 2);
    EXPECT_EQ(read->header_size, header.size());
    EXPECT_EQ(read->method, LzhMethod::lh5);
    EXPECT_EQ(read->packed_size, c.packed);
    EXPECT_EQ(read->original_size, c.original);
    // Not an hour off, which shows that the level 2 time bypasses OneHourEast.
    EXPECT_EQ(read->time, 1766700000);
    EXPECT_EQ(read->crc, 0xBEEF);
    EXPECT_EQ(read->os_id, 'U');
  }
}

TEST(LzhLevel2Header, RefusesWhatItCannotHold) {
  // In turn: sizes of 2^32, one more than 32 bits hold; a time before 1970; an empty name; a name
  // with nothing after its last '/'; and a method the writer does not produce.
  const LzhNewMember cases[] = {
      {"BIG", 0, LzhMethod::lh5, 10, std::uint64_t{1} << 32, 0},
      {"BIG", 0, LzhMethod::lh0, std::uint64_t{1} << 32, std::uint64_t{1} << 32, 0},
      {"OLD", -1, LzhMethod::lh5, 1, 1, 0},
      {"", 0, LzhMethod::lh5, 1, 1, 0},
      {"DIR/", 0, LzhMethod::lh5, 1, 1, 0},
      {"LH7", 0, LzhMethod::lh7, 1, 1, 0},
  };
  for (const LzhNewMember& member : cases) EXPECT_THROW(WriteLzhLevel2Header(member), base::Failure) << member.name;
}

TEST(LzhLevel2Header, SizeExtensionGivesSizesPast4GiB) {
  using namespace lzh_bytes;
  Bytes h = WriteLzhLevel2Header({"HUGE", 0, LzhMethod::lh5, 1, 1, 0});
  // Put a 0x42 header of 64-bit sizes in place of the mode's, and sum again.
  std::size_t mode_at = h.size() - 2 - 5;
  // Makes sure the offset found from the end is right: the mode's header takes 5 bytes (size,
  // type, two of data) and the closing zero size 2. A pad byte would shift it.
  ASSERT_EQ(h[mode_at + 2], 0x50);
  h.resize(mode_at);
  // The type, 16 bytes of sizes and the next size field make 19.
  Put16(h, 3 + 16);
  h.push_back(0x42);
  for (std::uint64_t size : {std::uint64_t{5} << 32, (std::uint64_t{7} << 32) + 3}) {
    // The low half goes first. The second size has both halves set, so swapped halves would show.
    Put32(h, static_cast<std::uint32_t>(size));
    Put32(h, static_cast<std::uint32_t>(size >> 32));
  }
  Put16(h, 0);
  // The header has grown from 43 to 57 bytes, and the reader fetches just as many as this field
  // says.
  Set16(h, 0, static_cast<std::uint32_t>(h.size()));
  // The header CRC is at 27, after 24 fixed bytes, its extended header's size and its type. It
  // must be zero while the sum is taken, as the reader clears it too.
  Set16(h, 27, 0);
  Set16(h, 27, LzhCrc16Of(h));
  MemoryArchive archive(h);
  auto read = ReadLzhHeader(archive, 0, OneHourEast);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->packed_size, std::uint64_t{5} << 32);
  EXPECT_EQ(read->original_size, (std::uint64_t{7} << 32) + 3);
}

// A level-0 or level-1 header as MS-DOS tools write it, with a DOS time.
Bytes OldHeader(int level, std::string_view method, const std::string& name, std::uint32_t packed,
                std::uint32_t original, std::uint16_t crc, const Bytes& extensions = {},
                std::uint32_t first_extension_size = 0) {
  using namespace lzh_bytes;
  Bytes h;
  h.reserve(64 + name.size());
  // Room for the size and the sum, which are known only once the rest is written.
  h.resize(2);
  h.insert(h.end(), method.begin(), method.end());
  // At level 1 this field counts the extended headers as well. They are passed in for their length
  // alone; the caller appends them after the base header.
  Put32(h, packed + static_cast<std::uint32_t>(extensions.size()));
  Put32(h, original);
  // 2026-12-25 13:45:30 local time
  Put32(h, (13u << 11 | 45u << 5 | 15u) | ((46u << 9 | 12u << 5 | 25u) << 16));
  h.push_back(0x20);
  h.push_back(static_cast<std::uint8_t>(level));
  h.push_back(static_cast<std::uint8_t>(name.size()));
  h.insert(h.end(), name.begin(), name.end());
  Put16(h, crc);
  if (level == 1) {
    h.push_back('M');
    // The first extended header's size closes the base header.
    Put16(h, first_extension_size);
  }
  // One byte must hold this, so at level 1, with 25 other bytes counted, the name may have at most
  // 230.
  h[0] = static_cast<std::uint8_t>(h.size() - 2);
  std::uint8_t sum = 0;
  for (std::size_t i = 2; i < h.size(); ++i) sum = static_cast<std::uint8_t>(sum + h[i]);
  h[1] = sum;
  return h;
}

TEST(LzhOldHeaders, ReadLevelsZeroAndOneWithLocalTime) {
  Bytes data = Text("A day's log\r\n");
  std::uint16_t crc = LzhCrc16Of(data);
  // With no extended headers given, level 1's first size is 0 and both levels must read alike.
  for (int level : {0, 1}) {
    Bytes archive_bytes = OldHeader(level, "-lh0-", "LOGS\\FDLOG.076", static_cast<std::uint32_t>(data.size()),
                                    static_cast<std::uint32_t>(data.size()), crc);
    archive_bytes.insert(archive_bytes.end(), data.begin(), data.end());
    archive_bytes.push_back(0);
    MemoryArchive archive(archive_bytes);
    LzhListing listing = ListLzhMembers(archive, OneHourEast);
    ASSERT_EQ(listing.members.size(), 1u) << level;
    const LzhMemberHeader& m = listing.members[0];
    EXPECT_EQ(m.level, level);
    EXPECT_EQ(m.name, "LOGS/FDLOG.076");
    EXPECT_EQ(m.time, 1798206330 - 3600);  // 2026-12-25 13:45:30 UTC, an hour east
    EXPECT_EQ(m.packed_size, data.size());
    EXPECT_TRUE(listing.has_end_mark);
    // The end offset is that of the zero byte itself, not the one after it.
    EXPECT_EQ(listing.end_offset, archive_bytes.size() - 1);
    EXPECT_EQ(ReadAll(archive, m), data);
  }
}

TEST(LzhOldHeaders, LevelOneExtendedHeadersNameAndTimeTheMember) {
  using namespace lzh_bytes;
  Bytes data = Text("stored bytes");
  // A file name, a directory and a Unix time, each: size, type, data; the
  // last one's next size is 0.
  Bytes ext;
  auto add = [&](std::uint8_t type, const Bytes& body) {
    ext.push_back(type);
    ext.insert(ext.end(), body.begin(), body.end());
    Put16(ext, 0);  // the next size, set below
  };
  Bytes name = Text("FDLOG.358");
  Bytes dir = Text("fido\xFFlogs\xFF");
  Bytes when;
  Put32(when, 1766700000);
  add(0x01, name);
  add(0x02, dir);
  add(0x54, when);
  std::uint32_t sizes[] = {static_cast<std::uint32_t>(name.size() + 3), static_cast<std::uint32_t>(dir.size() + 3),
                           static_cast<std::uint32_t>(when.size() + 3)};
  // Each header ends with the size of the one after it. The sizes are 12, 13 and 7, so the second
  // goes to offset 10 and the third to 12 + 13 - 2 = 23; the first stands in the base header.
  Set16(ext, sizes[0] - 2, sizes[1]);
  Set16(ext, sizes[0] + sizes[1] - 2, sizes[2]);
  // The base name is left empty, so the listed name can come only from the extended headers.
  Bytes archive_bytes = OldHeader(1, "-lh0-", "", static_cast<std::uint32_t>(data.size()),
                                  static_cast<std::uint32_t>(data.size()), LzhCrc16Of(data), ext, sizes[0]);
  archive_bytes.insert(archive_bytes.end(), ext.begin(), ext.end());
  archive_bytes.insert(archive_bytes.end(), data.begin(), data.end());
  MemoryArchive archive(archive_bytes);
  LzhListing listing = ListLzhMembers(archive, OneHourEast);
  ASSERT_EQ(listing.members.size(), 1u);
  EXPECT_EQ(listing.members[0].name, "fido/logs/FDLOG.358");
  // The Unix time wins over the DOS stamp that OldHeader always writes, and is not moved by the
  // zone.
  EXPECT_EQ(listing.members[0].time, 1766700000);
  EXPECT_EQ(listing.members[0].packed_size, data.size());
  // An archive that simply stops after its last member is accepted too.
  EXPECT_FALSE(listing.has_end_mark);
  EXPECT_EQ(listing.end_offset, archive_bytes.size());
  EXPECT_EQ(ReadAll(archive, listing.members[0]), data);
}

TEST(LzhWalker, ListsMembersAndDirectoriesToTheEndMark) {
  Bytes one = testing::LogText(50000, 1);
  Bytes two = Text("x");
  Bytes archive_bytes = Member("FDLOG.075", one, 1766600000);
  std::uint64_t second_at = archive_bytes.size();
  // The writer refuses -lhd- and a name ending in '/', so an empty -lh0- member is written and its
  // method replaced.
  Bytes directory = WriteLzhLevel2Header({"fido/x", 0, LzhMethod::lh0, 0, 0, 0});
  // Both method names have 5 bytes, so no offset or size in the header changes.
  std::copy(std::string_view("-lhd-").begin(), std::string_view("-lhd-").end(), directory.begin() + 2);
  // The method is inside the header's CRC: sum the header again.
  {
    std::size_t crc_at = 27;
    lzh_bytes::Set16(directory, crc_at, 0);
    lzh_bytes::Set16(directory, crc_at, LzhCrc16Of(directory));
  }
  archive_bytes.insert(archive_bytes.end(), directory.begin(), directory.end());
  Bytes last = Member("FDLOG.076", two, 1766700000);
  std::uint64_t last_at = archive_bytes.size();
  archive_bytes.insert(archive_bytes.end(), last.begin(), last.end());
  archive_bytes.push_back(0);
  archive_bytes.push_back('j');  // what follows the end mark is not the archive's
  MemoryArchive archive(archive_bytes);

  LzhListing listing = ListLzhMembers(archive, OneHourEast);
  ASSERT_EQ(listing.members.size(), 3u);
  EXPECT_EQ(listing.members[0].offset, 0u);
  EXPECT_EQ(listing.members[1].offset, second_at);
  EXPECT_TRUE(listing.members[1].is_directory());
  EXPECT_EQ(listing.members[2].offset, last_at);
  EXPECT_EQ(listing.members[2].name, "FDLOG.076");
  // Two bytes follow the last member, the end mark and the stray 'j', so the mark is at size - 2.
  EXPECT_EQ(listing.end_offset, archive_bytes.size() - 2);
  EXPECT_TRUE(listing.has_end_mark);
  EXPECT_EQ(ReadAll(archive, listing.members[0]), one);
  EXPECT_TRUE(ReadAll(archive, listing.members[1]).empty());
  EXPECT_EQ(ReadAll(archive, listing.members[2]), two);

  // An archive of the end mark alone is valid and has no members.
  MemoryArchive empty(Bytes{0});
  LzhListing none = ListLzhMembers(empty, OneHourEast);
  EXPECT_TRUE(none.members.empty());
  EXPECT_TRUE(none.has_end_mark);
  EXPECT_EQ(none.end_offset, 0u);
}

}  // namespace
}  // namespace kormel::archive
