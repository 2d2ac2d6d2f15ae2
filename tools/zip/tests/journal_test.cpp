/*
 * Checks the journal that lets an unfinished append be undone. The first tests encode a journal in
 * memory, decode it, and damage the encoded bytes. The roll back tests build an Appended, which
 * leaves a lengthened archive and its journal in a scratch directory, run roll_back_all on that
 * directory and then look at both files. They cover a whole journal, a torn one, an archive that
 * was replaced and one that is gone.
 */
#include "journal.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "failure.hpp"
#include "scratch.hpp"

namespace kzip {
namespace {

using testing::read_bytes;
using testing::Scratch;
using testing::write_bytes;

// The numbers agree with one another: 100 bytes in front of the tail plus the 10 bytes of tail
// make the old length of 110.
Journal sample() {
  Journal journal;
  journal.archive = "FDLOG12.ZIP";
  journal.old_length = 110;
  journal.tail_offset = 100;
  journal.guard_length = 100;
  journal.guard_crc = 0x12345678;
  journal.tail = Bytes(10, 0xAB);
  return journal;
}

TEST(Journal, ReadsBackAsWritten) {
  std::optional<Journal> back = decode(encode(sample()));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->archive, "FDLOG12.ZIP");
  EXPECT_EQ(back->old_length, 110u);
  EXPECT_EQ(back->tail_offset, 100u);
  EXPECT_EQ(back->guard_length, 100u);
  EXPECT_EQ(back->guard_crc, 0x12345678u);
  EXPECT_EQ(back->tail, Bytes(10, 0xAB));
}

TEST(Journal, IsTornWhenCutShortLongerOrAnyByteChanged) {
  const Bytes whole = encode(sample());
  for (std::size_t length = 0; length < whole.size(); ++length)
    EXPECT_FALSE(decode(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length)))) << length;
  Bytes longer = whole;
  longer.push_back(0);
  EXPECT_FALSE(decode(longer));
  for (std::size_t at = 0; at < whole.size(); ++at) {
    Bytes changed = whole;
    // Flips a single bit, one byte at a time, so that damage to any part of the encoding has to be
    // noticed.
    changed[at] ^= 0x01;
    EXPECT_FALSE(decode(changed)) << at;
  }
}

TEST(Journal, NamesAHiddenFileBesideTheArchive) {
  EXPECT_EQ(journal_name("FDLOG12.ZIP"), ".FDLOG12.ZIP.kormel-journal");
  EXPECT_TRUE(is_journal_name(".FDLOG12.ZIP.kormel-journal"));
  EXPECT_FALSE(is_journal_name("FDLOG12.ZIP.kormel-journal"));
  // The dot and the ending are there, but no archive name stands between them.
  EXPECT_FALSE(is_journal_name("..kormel-journal"));
}

// An archive whose bytes from 1000 on are then overwritten and lengthened, as an append does.
struct Appended {
  // Declared before directory, so it exists when directory opens its path and is removed after
  // directory is gone.
  Scratch scratch;
  Bytes before = testing::random_bytes(1200);
  Journal journal;
  Directory directory = Directory::open(scratch.path());

  Appended() {
    write_bytes(scratch / "A.ZIP", before);
    // Has to come before the rewrite below, while the file still has its old 1200 bytes.
    journal = journal_for(File::open_read(scratch / "A.ZIP"), "A.ZIP", 1000);
    write_journal(directory, journal);
    Bytes after = before;
    // The first 1200 bytes stay as they were and 3800 bytes of 0x55 follow, which a roll back has
    // to cut off.
    after.resize(5000, 0x55);
    write_bytes(scratch / "A.ZIP", after);
  }
  bool journal_left() const { return std::filesystem::exists(scratch / ".A.ZIP.kormel-journal"); }
};

TEST(RollBack, PutsTheArchiveBackByteForByteAndRemovesTheJournal) {
  Appended a;
  roll_back_all(a.directory);
  EXPECT_EQ(read_bytes(a.scratch / "A.ZIP"), a.before);
  EXPECT_FALSE(a.journal_left());
  // A second run finds nothing more to do.
  roll_back_all(a.directory);
  EXPECT_EQ(read_bytes(a.scratch / "A.ZIP"), a.before);
}

TEST(RollBack, OnlyRemovesATornJournal) {
  Appended a;
  Bytes journal = read_bytes(a.scratch / ".A.ZIP.kormel-journal");
  journal.erase(journal.end() - 3, journal.end());  // torn: its last bytes never reached the disk
  write_bytes(a.scratch / ".A.ZIP.kormel-journal", journal);
  Bytes now = read_bytes(a.scratch / "A.ZIP");
  roll_back_all(a.directory);
  EXPECT_EQ(read_bytes(a.scratch / "A.ZIP"), now);
  EXPECT_FALSE(a.journal_left());
}

TEST(RollBack, LeavesAnArchiveThatWasReplacedSinceAndItsJournal) {
  Appended a;
  // Seed 7 matters: with the default seed the first 1200 bytes would equal those of before, and
  // the file would not look replaced.
  Bytes other = testing::random_bytes(3000, 7);
  write_bytes(a.scratch / "A.ZIP", other);
  EXPECT_THROW(roll_back_all(a.directory), Failure);
  EXPECT_EQ(read_bytes(a.scratch / "A.ZIP"), other);
  EXPECT_TRUE(a.journal_left());
}

TEST(RollBack, RemovesTheJournalOfAnArchiveThatIsGone) {
  Appended a;
  std::filesystem::remove(a.scratch / "A.ZIP");
  roll_back_all(a.directory);
  EXPECT_FALSE(a.journal_left());
}

}  // namespace
}  // namespace kzip
