/*
 * Exercises temporary files and link resolution against real files in a scratch directory. The
 * first test creates one temporary file that stays open and one whose handle is closed, plants
 * near-miss names beside them, sweeps, and compares the whole listing. It then renames the
 * surviving file into place. The second resolves a plain file and a missing name.
 */
#include "platform/safe_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/temporary_names.h"
#include "test_support.h"

namespace kormel::platform {
namespace {

namespace fs = std::filesystem;

class SafeFilesTest : public ::testing::Test {
 protected:
  std::string At(const std::string& name) const { return (scratch_.path() / name).string(); }
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(scratch_.path())) {
      names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no specified order, so the names are sorted before they can be
    // compared with an expected list.
    std::sort(names.begin(), names.end());
    return names;
  }
  test_support::ScratchDirectory scratch_{"safe-files"};
};

TEST_F(SafeFilesTest, TemporaryFilesAreNewEachTimeAndOnlyDeadOnesAreSwept) {
  TemporaryFile live;
  ASSERT_EQ(CreateTemporaryBeside(At("FDLOG.076"), live), HostFault::none);
  TemporaryFile dead;
  ASSERT_EQ(CreateTemporaryBeside(At("FDLOG.075"), dead), HostFault::none);
  EXPECT_NE(live.path, dead.path);
  const std::string liveLeaf = fs::path(live.path).filename().string();
  const std::string deadLeaf = fs::path(dead.path).filename().string();
  EXPECT_TRUE(IsTemporaryLeafOf(liveLeaf, "FDLOG")) << liveLeaf;
  EXPECT_TRUE(IsTemporaryLeafOf(deadLeaf, "FDLOG")) << deadLeaf;
  std::size_t stored = 0;
  ASSERT_EQ(WriteAll(live.handle, "half", 4, stored), HostFault::none);
  // A run killed after it made its file: the handle goes, the file stays.
  ASSERT_EQ(CloseHandle(dead.handle), HostFault::none);
  // Each planted entry fails a different condition of the sweep: the first has no digits, the
  // second has another stem, and the third has a matching name but is a directory.
  test_support::PutFile(At(".FDLOG.TMP"), "planted");
  test_support::PutFile(At(".FDTRANS.076.0123456789abcdef.tmp"), "another stem");
  fs::create_directory(At(".FDLOG.077.0123456789abcdef.tmp"));

  // The sweep is asked about FDLOG.076 yet must remove the leftover made for FDLOG.075, because
  // only the stem FDLOG is matched. The live file survives because its lock belongs to the handle
  // still open here, which refuses the sweep's own handle even within one process.
  RemoveDeadTemporaries(At("FDLOG.076"));
  std::vector<std::string> want = {".FDLOG.077.0123456789abcdef.tmp", ".FDLOG.TMP",
                                   ".FDTRANS.076.0123456789abcdef.tmp", liveLeaf};
  // The live leaf's digits differ from run to run, so its place in the order is not known
  // beforehand.
  std::sort(want.begin(), want.end());
  EXPECT_EQ(Entries(), want);

  // The live one takes its file's place while it is still held.
  ASSERT_EQ(RenameOver(live.path, At("FDLOG.076")), HostFault::none);
  ASSERT_EQ(CloseHandle(live.handle), HostFault::none);
  EXPECT_EQ(test_support::FileBytes(At("FDLOG.076")), "half");
}

TEST_F(SafeFilesTest, AFileThatIsNoLinkIsItsOwnTarget) {
  test_support::PutFile(At("FDLOG.076"), "x");
  std::string target;
  EXPECT_EQ(FollowOwnLinks(At("FDLOG.076"), target), HostFault::none);
  EXPECT_EQ(target, At("FDLOG.076"));
  EXPECT_EQ(FollowOwnLinks(At("none"), target), HostFault::noFile);
}

}  // namespace
}  // namespace kormel::platform
