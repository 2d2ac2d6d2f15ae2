/*
 * Checks the zip reader and writer against each other: small archives are assembled in memory from
 * the writers' records, put into a scratch file and read back with ReadIndex. Damaged variants of
 * such an archive must end in a base::Failure. Entries beyond 4 GiB are tested on their header
 * bytes alone, so no large data is needed, and DOS stamps are tested with the time zone fixed to
 * UTC.
 */
#include "archive/zip_records.h"

#include <gtest/gtest.h>

#include <ctime>

#include "base/failure.h"
#include "platform/test_host.h"
#include "test_support.h"

namespace kormel::archive {
namespace {

// An archive of stored entries, built with the records the archiver writes.
Bytes ArchiveOf(const std::vector<std::string>& names, const Bytes& comment = {}, bool zip64 = false) {
  Bytes archive, directory;
  for (const std::string& name : names) {
    // The crc stays 0, as ReadIndex does not check it against the data. The time stays 0, which
    // still earns a nine-byte timestamp block, so a 9-byte name gives a local header of 30 + 9 + 9
    // = 48 bytes.
    NewEntry entry;
    entry.name = name;
    entry.method = 0;
    entry.size = entry.compressedSize = name.size();
    // Has to be set before the central record is built, since that record stores it.
    entry.localOffset = archive.size();
    const Bytes local = LocalHeaderOf(entry), central = CentralRecordOf(entry);
    archive.insert(archive.end(), local.begin(), local.end());
    archive.insert(archive.end(), name.begin(), name.end());  // the data: the name again
    directory.insert(directory.end(), central.begin(), central.end());
  }
  const std::size_t offset = archive.size();
  archive.insert(archive.end(), directory.begin(), directory.end());
  const Bytes end = EndRecords(names.size(), directory.size(), offset, comment, zip64);
  archive.insert(archive.end(), end.begin(), end.end());
  return archive;
}

class ZipRecordsTest : public ::testing::Test {
 protected:
  // The index holds its own copies of names and records, so it can be returned after the file
  // object is gone.
  ArchiveIndex IndexOf(const Bytes& bytes) {
    test_support::PutFile(path(), std::string(bytes.begin(), bytes.end()));
    const HostFile file = HostFile::Open(path(), platform::Access::read);
    return ReadIndex(file);
  }
  // Only a base::Failure counts as a refusal; another exception escapes and fails the test.
  bool Refused(const Bytes& bytes) {
    try {
      IndexOf(bytes);
    } catch (const base::Failure&) {
      return true;
    }
    return false;
  }
  std::string path() const { return (scratch_.path() / "a.zip").string(); }
  test_support::ScratchDirectory scratch_{"zip-records"};
};

TEST_F(ZipRecordsTest, ReadsTheEntriesTheirRecordsAndTheComment) {
  // A comment that holds an end record's signature does not fool the search.
  const Bytes comment = {'P', 'K', 5, 6, ' ', 'x'};
  for (bool zip64 : {false, true}) {
    const ArchiveIndex index = IndexOf(ArchiveOf({"FDLOG.001", "FDLOG.002"}, comment, zip64));
    ASSERT_EQ(index.entries.size(), 2u);
    EXPECT_EQ(index.entries[0].name, "FDLOG.001");
    EXPECT_EQ(index.entries[1].name, "FDLOG.002");
    // The second entry starts after the first one's header and its data, which is the 9-byte name.
    EXPECT_EQ(index.entries[1].localOffset, index.entries[0].localLength + 9);
    EXPECT_EQ(index.comment, comment);
    EXPECT_EQ(index.zip64End, zip64);
  }
}

TEST_F(ZipRecordsTest, RefusesWhatIsNotAWholeArchive) {
  const Bytes good = ArchiveOf({"FDLOG.001", "FDLOG.002"});
  // `good` has no comment, so b.size() - 22 + n is byte n of its end record. The count is raised
  // in both places, 8 and 10; if they differed, the check for several disks would refuse it before
  // the missing third entry was noticed. Without its first 30 bytes, the archive fails because the
  // directory no longer ends at the offset it claims.
  const std::vector<std::pair<const char*, Bytes>> cases = {
      {"an empty file", {}},
      {"a text", Bytes(100, 'x')},
      {"the last byte gone", Bytes(good.begin(), good.end() - 1)},
      {"a byte after the end record", [&] { Bytes b = good; b.push_back(0); return b; }()},
      {"the first local header gone", Bytes(good.begin() + 30, good.end())},
      {"the entry count too high", [&] { Bytes b = good; b[b.size() - 22 + 8] = b[b.size() - 22 + 10] = 3; return b; }()},
      {"Zip64 values without Zip64 records", [&] { Bytes b = good; for (int i = 16; i < 20; ++i) b[b.size() - 22 + i] = 0xFF; return b; }()},
  };
  for (const auto& [what, bytes] : cases) EXPECT_TRUE(Refused(bytes)) << what;
}

TEST_F(ZipRecordsTest, AnEntryPastTheClassicLimitsHasItsValuesInZip64Fields) {
  NewEntry entry;
  entry.name = "FDLOG.076";
  entry.size = 5ull << 30;
  entry.compressedSize = 1ull << 30;
  entry.localOffset = 6ull << 30;
  entry.zip64Local = NeedsZip64Local(entry.size);
  ASSERT_TRUE(entry.zip64Local);
  // The size of 5 GiB sets zip64Local, so the header is 30 + 9 + 9 + 20 = 68 bytes long, and
  // LocalHeaderLength must say the same.
  const Bytes local = LocalHeaderOf(entry);
  EXPECT_EQ(local.size(), LocalHeaderLength(entry));
  // The fixed sizes say "look in Zip64": all ones.
  for (int i = 18; i < 26; ++i) EXPECT_EQ(local[i], 0xFF) << i;
  const Bytes central = CentralRecordOf(entry);
  // The central record keeps the compressed size (below 4 GiB) in place and
  // the size and the offset in its Zip64 block.
  EXPECT_EQ(central[20] | central[21] << 8 | central[22] << 16 | static_cast<unsigned>(central[23]) << 24, 1u << 30);
  // Bytes 24 to 27 are the size, 42 to 45 the local offset.
  for (int i : {24, 25, 26, 27, 42, 43, 44, 45}) EXPECT_EQ(central[i], 0xFF) << i;
  EXPECT_FALSE(NeedsZip64Local(100));
}

TEST(DosStampTest, IsTheLocalTimeRoundedUpToAnEvenSecondWithin1980To2107) {
  platform::EnvironmentOverride utc("TZ", "UTC");
  // Makes the C library take up the changed TZ, so that local time is UTC and the expected values
  // hold on a machine in another zone.
  tzset();
  struct Case {
    std::int64_t time;
    int year, month, day, hour, minute, second;
  };
  // The last time is the first second of 2108, which is pulled back to the latest stamp the format
  // can hold.
  const Case cases[] = {
      {826970401, 1996, 3, 16, 10, 0, 2},  // 10:00:01 goes up to 10:00:02
      {826970400, 1996, 3, 16, 10, 0, 0},
      {951825599, 2000, 2, 29, 12, 0, 0},  // 11:59:59 goes up to noon
      {0, 1980, 1, 1, 0, 0, 0},            // before DOS time began
      {4354819200, 2107, 12, 31, 23, 59, 58},
  };
  for (const Case& c : cases) {
    const DosStamp stamp = DosStampOf(c.time);
    EXPECT_EQ(stamp.date, (c.year - 1980) << 9 | c.month << 5 | c.day) << c.time;
    EXPECT_EQ(stamp.time, c.hour << 11 | c.minute << 5 | c.second / 2) << c.time;
  }
}

}  // namespace
}  // namespace kormel::archive
