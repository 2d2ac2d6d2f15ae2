/*
 * Checks the writing of day files on real files in a scratch directory, first on DayFile itself
 * and then through the channels. A case puts an old file in place, stats it, opens the day file
 * with that status, writes, and keeps or gives up. It then compares the directory's entries as
 * well as the content, so a temporary file left behind fails too. Whether the old file is of the
 * run's day is fixed by a constant answer, except where the dating itself is checked.
 */
#include "files/day_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>

#include "base/run_date.h"
#include "files/channels.h"
#include "platform/temporary_names.h"
#include "channel_helpers.h"
#include "day_content_cases.h"
#include "test_support.h"

namespace kormel::files {
namespace {

using test_support::CloseAll;

namespace fs = std::filesystem;
using platform::HostFault;
using test_support::ErrorOf;

// Ignores both times, so an old file with content is weighed against the new whatever the clock
// says.
const SameDayTest kSameDay = [](std::int64_t, std::int64_t) { return true; };
const SameDayTest kOtherDay = [](std::int64_t, std::int64_t) { return false; };

class DayFileTest : public ::testing::Test {
 protected:
  // Runs before scratch_ is destroyed, so channels are closed while their directory still exists.
  // ErrorOf takes up an error that closing raises.
  void TearDown() override { ErrorOf([] { CloseAll(); }); }

  std::string At(const std::string& name) const { return (scratch_.path() / name).string(); }
  void Put(const std::string& name, const std::string& bytes) const {
    test_support::PutFile(At(name), bytes);
  }
  std::string Get(const std::string& name) const { return test_support::FileBytes(At(name)); }
  // Writes `content` as a day file over `old` (none when null), in pieces
  // of `piece` bytes, reading the old file `block` bytes at a time.
  std::string Rewrite(const std::string* old, const std::string& content, std::size_t piece,
                      std::size_t block, const SameDayTest& sameDay = kSameDay,
                      std::optional<fs::file_time_type> changed = {}) const {
    // One test calls this many times: the file kept by the last round must not become this round's
    // old content.
    fs::remove(At("FDLOG.076"));
    if (old) Put("FDLOG.076", *old);
    // Comes after Put, whose writing would set the time anew, and before the stat, from which Open
    // takes the old file's time.
    if (changed) fs::last_write_time(At("FDLOG.076"), *changed);
    platform::FileStatus status;
    // Without an old file the status says that it does not exist.
    platform::Disregard(platform::StatPath(At("FDLOG.076"), status));
    std::unique_ptr<DayFile> file = DayFile::Open(At("FDLOG.076"), status, sameDay, block);
    // Empty content makes no Write call; any weighing against old content is then left to Keep.
    for (std::size_t at = 0; at < content.size(); at += piece) {
      const std::size_t count = std::min(piece, content.size() - at);
      EXPECT_EQ(file->Write(content.data() + at, count), HostFault::none);
    }
    EXPECT_EQ(file->Keep(), HostFault::none);
    EXPECT_EQ(Entries(), std::vector<std::string>{"FDLOG.076"});
    return Get("FDLOG.076");
  }
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(scratch_.path())) {
      names.push_back(entry.path().filename().string());
    }
    // A directory iterator promises no order. Sorting lets whole lists be compared and puts names
    // that start with a dot before FDLOG.076.
    std::sort(names.begin(), names.end());
    return names;
  }

  test_support::ScratchDirectory scratch_{"day-file"};
};

TEST_F(DayFileTest, NewContentReplacesTheOldWhenItBeginsWithItAndFollowsItOtherwise) {
  // Four is the smallest block DayFile works with, since its constructor raises anything less.
  // Small blocks make line ends fall across block edges: "old\r\n" is read as "old\r" and then
  // "\n".
  const std::size_t blocks[] = {4, 5, 7, 4096, kOldContentBlock};
  // Pieces of one byte bring a CR and its LF in separate Write calls, so the state kept between
  // calls is tested as well.
  const std::size_t pieces[] = {1, 3, 1000, 1 << 30};
  for (const test_support::DayContentCase& c : test_support::DayContentCases()) {
    for (std::size_t block : blocks) {
      for (std::size_t piece : pieces) {
        // Long contents would take too many small steps. They run only with pieces of 1000 or more
        // and blocks of 4096 or more, which is 4 of the 20 combinations.
        if (c.content.size() > 5000 && (piece < 1000 || block < 4096)) continue;
        EXPECT_EQ(Rewrite(&c.old, c.content, piece, block), c.result)
            << c.what << ", blocks of " << block << ", pieces of " << piece;
      }
    }
  }
}

TEST_F(DayFileTest, AFileOfAnotherDayOrNoneIsReplaced) {
  const std::string old = "A\r\n";
  // The same files with kSameDay would give "A\r\nB\r\n"; here the old content is not even read.
  EXPECT_EQ(Rewrite(&old, "B\r\n", 100, 4096, kOtherDay), "B\r\n");
  EXPECT_EQ(Rewrite(nullptr, "B\r\n", 100, 4096), "B\r\n");
  EXPECT_EQ(Rewrite(nullptr, "", 100, 4096), "");
}

TEST_F(DayFileTest, TheRunsDayIsToldByTheOldFilesTimeAgainstTheRunsDateAndTheNewFilesTime) {
  const std::string old = "A\r\n";
  const SameDayTest ofToday = RunDayTest(base::ComputeRunDate());
  const fs::file_time_type now = fs::file_time_type::clock::now();
  const struct {
    const char* what;
    // Subtracted from now, so a negative age dates the old file in the future. A day later than
    // both the run's date and the new file's counts as the run's day; 366 days back is earlier
    // than both and does not.
    std::chrono::hours age;
    const char* result;
  } cases[] = {
      {"written just now", std::chrono::hours(0), "A\r\nB\r\n"},
      {"dated tomorrow, a clock set back", std::chrono::hours(-24), "A\r\nB\r\n"},
      {"dated next year", std::chrono::hours(-24 * 366), "A\r\nB\r\n"},
      {"a year old", std::chrono::hours(24 * 366), "B\r\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Rewrite(&old, "B\r\n", 100, 4096, ofToday, now - c.age), c.result) << c.what;
  }
}

TEST_F(DayFileTest, TheOldFileStaysUntilTheNewTakesItsPlace) {
  Put("FDLOG.076", "old\r\n");
  platform::FileStatus status;
  ASSERT_EQ(platform::StatPath(At("FDLOG.076"), status), platform::HostFault::none);
  {
    std::unique_ptr<DayFile> file = DayFile::Open(At("FDLOG.076"), status, kSameDay, 4);
    ASSERT_EQ(file->Write("new\r\n", 5), HostFault::none);
    EXPECT_EQ(Get("FDLOG.076"), "old\r\n");
    const std::vector<std::string> entries = Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_TRUE(platform::IsTemporaryLeafOf(entries[0], "FDLOG")) << entries[0];
    // The contents part at the first byte, so this one Write has already copied the old content in
    // front of the new, before any Keep.
    EXPECT_EQ(Get(entries[0]), "old\r\nnew\r\n");
    file->GiveUp();
  }
  EXPECT_EQ(Get("FDLOG.076"), "old\r\n");
  EXPECT_EQ(Entries(), std::vector<std::string>{"FDLOG.076"});
  {
    // Given up by going away, too.
    std::unique_ptr<DayFile> file = DayFile::Open(At("FDLOG.076"), status, kSameDay);
    ASSERT_EQ(file->Write("new\r\n", 5), HostFault::none);
  }
  EXPECT_EQ(Entries(), std::vector<std::string>{"FDLOG.076"});
}

TEST_F(DayFileTest, ALinkStaysALinkAndTheAttributesStay) {
  fs::create_directory(At("real"));
  Put("real/day", "A\r\n");
  fs::permissions(At("real/day"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // The link is followed before the temporary file is made, so that file stands beside real/day
  // and the rename replaces real/day, not the link.
  fs::create_symlink("real/day", At("FDLOG.076"));
  platform::FileStatus status;
  ASSERT_EQ(platform::StatPath(At("FDLOG.076"), status), platform::HostFault::none);
  std::unique_ptr<DayFile> file = DayFile::Open(At("FDLOG.076"), status, kSameDay);
  ASSERT_EQ(file->Write("B\r\n", 3), HostFault::none);
  ASSERT_EQ(file->Keep(), HostFault::none);
  EXPECT_TRUE(fs::is_symlink(At("FDLOG.076")));
  EXPECT_EQ(Get("real/day"), "A\r\nB\r\n");
  EXPECT_EQ(fs::status(At("real/day")).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"FDLOG.076", "real"}));
}

TEST_F(DayFileTest, AKilledRunsLeftoversGoAndALiveRunsOrAPlantedNameStay) {
  Put("FDLOG.076", "morning\r\n");
  // Named after another day's file, yet opening FDLOG.076 must clear it away.
  const std::string dead = platform::TemporaryLeaf("FDLOG.075", 1);
  Put(dead, "left by a killed run");
  Put(".FDLOG.TMP", "planted");
  const std::string odd = ".FDLOG.076.zzzzzzzzzzzzzzzz.tmp";
  Put(odd, "planted too");
  platform::FileStatus status;
  ASSERT_EQ(platform::StatPath(At("FDLOG.076"), status), platform::HostFault::none);
  std::unique_ptr<DayFile> live = DayFile::Open(At("FDLOG.076"), status, kSameDay);
  const std::vector<std::string> first = Entries();
  // The day file, the two planted names and the live run's temporary file.
  EXPECT_EQ(first.size(), 4u);
  EXPECT_FALSE(fs::exists(At(dead)));
  // A second writer of the same day file finds the first one's alive.
  std::unique_ptr<DayFile> second = DayFile::Open(At("FDLOG.076"), status, kSameDay);
  EXPECT_EQ(Entries().size(), 5u);
  // Removes only the second writer's temporary file; the first can still be kept.
  second->GiveUp();
  ASSERT_EQ(live->Write("evening\r\n", 9), HostFault::none);
  ASSERT_EQ(live->Keep(), HostFault::none);
  EXPECT_EQ(Get("FDLOG.076"), "morning\r\nevening\r\n");
  EXPECT_EQ(Entries(), (std::vector<std::string>{".FDLOG.076.zzzzzzzzzzzzzzzz.tmp", ".FDLOG.TMP", "FDLOG.076"}));
}

// Through the channels, as the splitter writes them.
TEST_F(DayFileTest, AChannelKeepsItsDayFileWhenItsStepClosesItAndGivesItUpAtTheEndOfTheRun) {
  Put("FDLOG.076", "morning\r\n");
  OpenDayFile(At("FDLOG.076"), 4, kSameDay);
  WriteLine(4, "evening");
  // Ends the run without closing the channel as a step does, so the new line is dropped.
  CloseAll();
  EXPECT_EQ(Get("FDLOG.076"), "morning\r\n");
  EXPECT_EQ(Entries(), std::vector<std::string>{"FDLOG.076"});

  // The lower-case name must reach the existing file: the entries below still show one file, in
  // its old spelling.
  OpenDayFile(At("fdlog.076"), 4, kSameDay);
  WriteLine(4, "evening");
  CloseChannels({4});
  EXPECT_EQ(Get("FDLOG.076"), "morning\r\nevening\r\n");
  EXPECT_EQ(Entries(), std::vector<std::string>{"FDLOG.076"});
}

TEST_F(DayFileTest, AChannelRaisesWhatAnOutputOpenWouldBeforeAnythingIsWritten) {
  Put("FDLOG.076", "x\r\n");
  OpenFile(At("FDLOG.076"), 1, OpenMode::input);
  EXPECT_EQ(ErrorOf([&] { OpenDayFile(At("FDLOG.076"), 4, kSameDay); }), 55);
  // Frees the file from channel 1, so that the next refusal comes from its permissions and not
  // from the open channel.
  CloseAll();
  fs::permissions(At("FDLOG.076"), fs::perms::owner_read);
  EXPECT_EQ(ErrorOf([&] { OpenDayFile(At("FDLOG.076"), 4, kSameDay); }), 75);
  fs::create_directory(At("FDTRANS.076"));
  EXPECT_EQ(ErrorOf([&] { OpenDayFile(At("FDTRANS.076"), 3, kSameDay); }), 75);
  EXPECT_EQ(ErrorOf([&] { OpenDayFile(At("nodir/FDLOG.076"), 4, kSameDay); }), 76);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"FDLOG.076", "FDTRANS.076"}));
}

TEST_F(DayFileTest, ADeviceIsNeverWritten) {
  if (!fs::exists("/dev/null")) GTEST_SKIP() << "no /dev/null";
  // The link may be followed, but what it leads to is no regular file, so the open must refuse
  // before a rename could put one in the device's place.
  fs::create_symlink("/dev/null", At("FDLOG.076"));
  EXPECT_EQ(ErrorOf([&] { OpenDayFile(At("FDLOG.076"), 4, kSameDay); }), 75);
  CloseAll();
  EXPECT_TRUE(fs::is_symlink(At("FDLOG.076")));
  EXPECT_EQ(Entries(), std::vector<std::string>{"FDLOG.076"});
}

}  // namespace
}  // namespace kormel::files
