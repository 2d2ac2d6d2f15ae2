/*
 * Checks that the zip records written by this program are read back by read_index, and that
 * damaged or Zip64 archives are refused with the right outcome. archive_of builds a small archive
 * in memory, a test may change bytes in it, and index_of writes it to a scratch file to be read.
 * outcome_of turns the expected Failure into a value to compare. The last test checks DOS time
 * stamps alone.
 */
#include "zip_records.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "failure.hpp"
#include "scratch.hpp"

namespace kzip {
namespace {

using testing::Scratch;
using testing::write_bytes;

// An archive of stored entries, built with the records the program writes.
Bytes archive_of(const std::vector<std::string>& names, const Bytes& comment = {}) {
  // The directory grows beside the entries, because each central record needs the offset its local
  // header got, and it is appended once all the data is in place.
  Bytes archive, directory;
  for (const std::string& name : names) {
    NewEntry entry;
    entry.name = name;
    entry.method = 0;
    entry.size = entry.compressed_size = static_cast<std::uint32_t>(name.size());
    entry.local_offset = static_cast<std::uint32_t>(archive.size());
    Bytes local = local_header(entry), central = central_record(entry);
    archive.insert(archive.end(), local.begin(), local.end());
    archive.insert(archive.end(), name.begin(), name.end());  // the data: the name again
    directory.insert(directory.end(), central.begin(), central.end());
  }
  std::size_t offset = archive.size();
  archive.insert(archive.end(), directory.begin(), directory.end());
  Bytes end = end_record(names.size(), directory.size(), offset, comment);
  archive.insert(archive.end(), end.begin(), end.end());
  return archive;
}

// Reuses one file name, so each call replaces the archive of the call before.
ArchiveIndex index_of(const Scratch& scratch, const Bytes& bytes) {
  write_bytes(scratch / "a.zip", bytes);
  return read_index(File::open_read(scratch / "a.zip"));
}

Outcome outcome_of(const Scratch& scratch, const Bytes& bytes) {
  try {
    index_of(scratch, bytes);
  } catch (const Failure& failure) {
    return failure.outcome();
  }
  // Marks the test as failed by itself, since the value returned below is the very one that many
  // callers expect.
  ADD_FAILURE() << "read as an archive";
  return Outcome::failed;
}

TEST(ReadIndex, ListsTheEntriesWithTheirRecordsAndTheComment) {
  Scratch scratch;
  // A comment that holds an end record's signature does not fool the search.
  Bytes comment = {'P', 'K', 5, 6, ' ', 'x'};
  // The signature in the comment starts 6 bytes from the end, nearer than the 22 bytes an end
  // record takes, so the backward search begins in front of it.
  ArchiveIndex index = index_of(scratch, archive_of({"FDLOG.001", "FDLOG.002"}, comment));
  ASSERT_EQ(index.entries.size(), 2u);
  EXPECT_EQ(index.entries[0].name, "FDLOG.001");
  EXPECT_EQ(index.entries[1].name, "FDLOG.002");
  EXPECT_EQ(index.entries[1].local_offset, index.entries[0].local_length + 9);
  // The fixed part, a name of 9 and the 9 byte timestamp field: 48. With 9 bytes of data the
  // second header therefore starts at 57.
  EXPECT_EQ(index.entries[0].local_length, 30u + 9 + 9);
  EXPECT_EQ(index.comment, comment);
  EXPECT_EQ(index.directory_offset + index.directory_size + 22 + comment.size(), index.length);
}

TEST(ReadIndex, TakesAnArchiveWithoutEntries) {
  Scratch scratch;
  ArchiveIndex index = index_of(scratch, archive_of({}));
  EXPECT_TRUE(index.entries.empty());
  // Without entries the file is just the end record, and the empty directory starts at 0.
  EXPECT_EQ(index.directory_offset, 0u);
}

TEST(ReadIndex, RefusesWhatIsNotAWholeArchive) {
  Scratch scratch;
  Bytes good = archive_of({"FDLOG.001", "FDLOG.002"});
  struct Case {
    const char* what;
    Bytes bytes;
  };
  // Offsets are counted back from the end, where the end record takes 22 bytes. In front of it lie
  // the last central record's timestamp field of 9 and its name of 9, so the name case changes the
  // F of FDLOG.002. The count case sets both count fields, at 8 and 10, as unequal ones would be
  // refused as several disks instead.
  std::vector<Case> cases = {
      {"an empty file", {}},
      {"a text", Bytes(100, 'x')},
      {"the last byte gone", Bytes(good.begin(), good.end() - 1)},
      {"a byte after the end record", [&] { Bytes b = good; b.push_back(0); return b; }()},
      {"the first local header gone", Bytes(good.begin() + 30, good.end())},
      {"a central record's name changed", [&] { Bytes b = good; b[b.size() - 22 - 9 - 9] = 'X'; return b; }()},
      {"the entry count too high", [&] { Bytes b = good; b[b.size() - 22 + 8] = b[b.size() - 22 + 10] = 3; return b; }()},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome_of(scratch, c.bytes), Outcome::failed) << c.what;
}

TEST(ReadIndex, LeavesZip64ArchivesToZip) {
  Scratch scratch;
  Bytes good = archive_of({"FDLOG.001"});
  // A Zip64 end locator in front of the end record, as zip writes one for a stream.
  Bytes with_locator(good.begin(), good.end() - 22);
  Bytes locator = {0x50, 0x4b, 0x06, 0x07};
  // The signature alone marks the locator, so the rest can stay zero.
  locator.resize(20, 0);
  with_locator.insert(with_locator.end(), locator.begin(), locator.end());
  with_locator.insert(with_locator.end(), good.end() - 22, good.end());
  // The locator pushes the end record 20 bytes away from the directory's end, which alone would
  // count as damage; the Zip64 check has to come first.
  EXPECT_EQ(outcome_of(scratch, with_locator), Outcome::not_in_place);
  Bytes all_ones = good;
  for (int i = 16; i < 20; ++i) all_ones[all_ones.size() - 22 + i] = 0xFF;  // directory offset
  EXPECT_EQ(outcome_of(scratch, all_ones), Outcome::not_in_place);
}

TEST(DosStamp, IsTheLocalTimeRoundedUpToAnEvenSecondWithin1980To2107) {
  // The expected values are in UTC, while dos_stamp uses local time. The setting holds for the
  // whole process and stays after this test.
  setenv("TZ", "UTC", 1);
  tzset();
  struct Case {
    std::int64_t time;
    int year, month, day, hour, minute, second;
  };
  const Case cases[] = {
      {826970401, 1996, 3, 16, 10, 0, 2},   // 10:00:01 goes up to 10:00:02
      {826970400, 1996, 3, 16, 10, 0, 0},
      {951825599, 2000, 2, 29, 12, 0, 0},   // 11:59:59 goes up to noon
      {0, 1980, 1, 1, 0, 0, 0},             // before DOS time began
      {4354819200, 2107, 12, 31, 23, 59, 58},
  };
  for (const Case& c : cases) {
    // For the first case the date is 16 << 9 | 3 << 5 | 16, or 8304, and the time is 10 << 11 | 1,
    // or 20481.
    DosStamp stamp = dos_stamp(c.time);
    EXPECT_EQ(stamp.date, (c.year - 1980) << 9 | c.month << 5 | c.day) << c.time;
    EXPECT_EQ(stamp.time, c.hour << 11 | c.minute << 5 | c.second / 2) << c.time;
  }
}

}  // namespace
}  // namespace kzip
