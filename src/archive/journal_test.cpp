#include "archive/journal.h"
#include "archive/journaled_writes.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/failure.h"
#include "test_support.h"

namespace kormel::archive {
namespace {

Journal Sample() {
  Journal journal;
  journal.archive = "FDLOG03.ZIP";
  journal.device = 2049;
  journal.inode = 1234567;
  journal.oldLength = 5000;
  journal.tailOffset = 4000;
  journal.guardLength = 4000;
  journal.guardCrc = 0xDEADBEEF;
  journal.tailCrc = 0x01234567;
  return journal;
}

TEST(JournalTest, AHeaderReadsBackAsWrittenAndOnlyWhole) {
  const Bytes whole = EncodeHeader(Sample());
  std::size_t length = 0;
  const std::optional<Journal> back = DecodeHeader(whole, length);
  ASSERT_TRUE(back);
  EXPECT_EQ(length, whole.size());
  EXPECT_EQ(back->archive, "FDLOG03.ZIP");
  EXPECT_EQ(back->device, 2049u);
  EXPECT_EQ(back->inode, 1234567u);
  EXPECT_EQ(back->tailCrc, 0x01234567u);
  // Cut anywhere, or any bit changed: no journal (a torn one never began a change).
  for (std::size_t cut = 0; cut < whole.size(); ++cut)
    EXPECT_FALSE(DecodeHeader(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)), length)) << cut;
  for (std::size_t at = 0; at < whole.size(); ++at) {
    Bytes changed = whole;
    changed[at] ^= 0x01;
    EXPECT_FALSE(DecodeHeader(changed, length)) << at;
  }
  // Bytes after the header are the kept ones, not part of it.
  Bytes longer = whole;
  longer.push_back(0x55);
  ASSERT_TRUE(DecodeHeader(longer, length));
  EXPECT_EQ(length, whole.size());
}

TEST(JournalTest, AHeaderThatDescribesNoStretchOfItsArchiveIsRefused) {
  Journal journal = Sample();
  journal.headOffset = 3990;  // a head that reaches into the tail
  journal.headLength = 20;
  std::size_t length = 0;
  EXPECT_FALSE(DecodeHeader(EncodeHeader(journal), length));
  journal.headOffset = 3980;
  journal.guardLength = 3980;
  EXPECT_TRUE(DecodeHeader(EncodeHeader(journal), length));
  journal.guardLength = 3981;  // a guard in front of the head reaches past the file's start
  EXPECT_FALSE(DecodeHeader(EncodeHeader(journal), length));
  journal = Sample();
  journal.tailOffset = journal.oldLength + 1;
  EXPECT_FALSE(DecodeHeader(EncodeHeader(journal), length));
  journal = Sample();
  journal.guardLength = static_cast<std::uint32_t>(journal.tailOffset + 1);
  EXPECT_FALSE(DecodeHeader(EncodeHeader(journal), length));
}

TEST(JournalTest, NamesAHiddenFileBesideTheArchive) {
  EXPECT_EQ(JournalName("FDLOG12.ZIP"), ".FDLOG12.ZIP.kormel-journal");
  EXPECT_EQ(ArchiveOfJournalName(".FDLOG12.ZIP.kormel-journal"), "FDLOG12.ZIP");
  EXPECT_EQ(ArchiveOfJournalName("FDLOG12.ZIP.kormel-journal"), "");
  EXPECT_EQ(ArchiveOfJournalName("..kormel-journal"), "");
}

// An archive whose bytes from 1000 on are journalled and then overwritten
// and lengthened, as an append does.
class RollBackTest : public ::testing::Test {
 protected:
  RollBackTest() {
    before_ = std::string(1200, 'a');
    for (std::size_t i = 0; i < before_.size(); ++i) before_[i] = static_cast<char>('a' + i % 26);
    test_support::PutFile(Archive(), before_);
  }
  std::string Archive() const { return (scratch_.path() / "A.ZIP").string(); }
  std::string JournalPath() const { return (scratch_.path() / ".A.ZIP.kormel-journal").string(); }
  void ChangeAfterJournal() {
    HostFile archive = HostFile::Open(Archive(), platform::Access::readWrite);
    WrittenJournal written = WriteJournal(archive, Archive(), 1000);
    written.file.Close();
    const Bytes more(4000, 0x55);
    archive.WriteAt(1000, more);
  }
  test_support::ScratchDirectory scratch_{"journal"};
  std::string before_;
};

TEST_F(RollBackTest, TheNextRunPutsTheArchiveBackByteForByteAndRemovesTheJournal) {
  ChangeAfterJournal();
  HostFile none;
  RecoverJournals(scratch_.path().string(), {}, none);
  EXPECT_EQ(test_support::FileBytes(Archive()), before_);
  EXPECT_FALSE(std::filesystem::exists(JournalPath()));
}

// A header rewritten at 600 and the bytes from 1000 on, those between
// left as they are: as a replaced last entry whose new data begins with the
// old one's bytes.
TEST_F(RollBackTest, AJournalWithAKeptHeadPutsBackBothStretches) {
  {
    HostFile archive = HostFile::Open(Archive(), platform::Access::readWrite);
    WrittenJournal written = WriteJournal(archive, Archive(), 1000, Stretch{600, 40});
    EXPECT_EQ(written.journal.headOffset, 600u);
    EXPECT_EQ(written.journal.headLength, 40u);
    written.file.Close();
    archive.WriteAt(600, Bytes(40, 0x11));
    archive.WriteAt(1000, Bytes(4000, 0x55));
  }
  // The journal keeps the head and the tail, not the bytes between.
  EXPECT_EQ(std::filesystem::file_size(JournalPath()), EncodeHeader(Journal{.archive = "A.ZIP"}).size() + 40 + 200);
  HostFile none;
  RecoverJournals(scratch_.path().string(), {}, none);
  EXPECT_EQ(test_support::FileBytes(Archive()), before_);
  EXPECT_FALSE(std::filesystem::exists(JournalPath()));
}

TEST_F(RollBackTest, WritesInPlaceAreJournaledFromTheFirstByteThatChanges) {
  {
    HostFile archive = HostFile::Open(Archive(), platform::Access::readWrite);
    JournaledWrites writes(archive, Archive(), Stretch{600, 40});
    const WrittenJournal* none = nullptr;
    const auto piece = [&](std::size_t from, std::size_t to) {
      return Bytes(before_.begin() + static_cast<std::ptrdiff_t>(from),
                   before_.begin() + static_cast<std::ptrdiff_t>(to));
    };
    writes.Data(640, piece(640, 900));  // already there: nothing written, no journal
    EXPECT_EQ(writes.journal(), none);
    EXPECT_FALSE(std::filesystem::exists(JournalPath()));
    Bytes changed = piece(900, 1200);
    changed[50] ^= 0xFF;
    changed.resize(500, 0x55);  // and on past the old end
    writes.Data(900, changed);
    ASSERT_NE(writes.journal(), none);
    EXPECT_EQ(writes.journal()->journal.tailOffset, 950u);
    EXPECT_EQ(writes.journal()->journal.headLength, 40u);
    writes.Seal(1400);
    archive.WriteAt(600, Bytes(40, 0x11));
    EXPECT_THROW(writes.Data(700, Bytes(10, 0x22)), base::Failure);  // in front of what the journal keeps
  }
  HostFile none;
  RecoverJournals(scratch_.path().string(), {}, none);
  EXPECT_EQ(test_support::FileBytes(Archive()), before_);
}

TEST_F(RollBackTest, ATornJournalIsOnlyRemoved) {
  ChangeAfterJournal();
  std::string journal = test_support::FileBytes(JournalPath());
  journal.pop_back();
  test_support::PutFile(JournalPath(), journal);
  const std::string now = test_support::FileBytes(Archive());
  HostFile none;
  RecoverJournals(scratch_.path().string(), {}, none);
  EXPECT_EQ(test_support::FileBytes(Archive()), now);
  EXPECT_FALSE(std::filesystem::exists(JournalPath()));
}

TEST_F(RollBackTest, AJournalOfAnotherFileAtTheNameIsNeverPlayedBackAndStandsInTheWay) {
  ChangeAfterJournal();
  // The archive replaced since (another file, another inode: the old one is
  // kept under another name), its bytes the same: the identity alone tells.
  const std::string other = test_support::FileBytes(Archive());
  std::filesystem::rename(Archive(), scratch_.path() / "A.OLD");
  test_support::PutFile(Archive(), other);
  HostFile none;
  RecoverJournals(scratch_.path().string(), {}, none);
  EXPECT_EQ(test_support::FileBytes(Archive()), other);
  EXPECT_TRUE(std::filesystem::exists(JournalPath()));
  HostFile locked = HostFile::Open(Archive(), platform::Access::readWrite);
  ASSERT_TRUE(locked.TryLock());
  EXPECT_THROW(RecoverJournals(scratch_.path().string(), "A.ZIP", locked), base::Failure);
  EXPECT_EQ(test_support::FileBytes(Archive()), other);
}

}  // namespace
}  // namespace kormel::archive
