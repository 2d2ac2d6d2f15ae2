/*
 * Checks MatchesPattern on plain strings, then DeleteFiles against real files in a scratch
 * directory. Each deletion test makes a few entries, deletes by a full name or a pattern, and
 * compares what is left, so a file wrongly deleted shows up as well as one wrongly kept. Refusals
 * are checked by their error number, and those that come midway through a pattern also by what had
 * already gone.
 */
#include "files/delete_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "base/failure.h"
#include "files/channels.h"
#include "channel_helpers.h"
#include "test_support.h"

namespace kormel::files {
namespace {

using test_support::CloseAll;

namespace fs = std::filesystem;

using test_support::ErrorOf;

// The two "*A*B" rows exercise the return to the last star. In "xAyAzB" the second star takes
// "yAz" and B ends the name. In "xAyBz" B matches too early, the star then takes the rest, and B
// is left over in the pattern, so there is no match.
TEST(MatchesPattern, StarsAndQuestionMarksWithoutRegardToCase) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {
      {"FDLOG.076", "fdlog.076", true},  {"FDLOG.07?", "FDLOG.077", true},
      {"FDLOG.07?", "FDLOG.07", false},  {"FDLOG.07?", "FDLOG.0777", false},
      {"*", "anything", true},           {"*", "", true},
      {"*.LOG", "activity.log", true},   {"*.LOG", "activity.log.1", false},
      {"F*G.*", "FDLOG.076", true},      {"*A*B", "xAyAzB", true},
      {"*A*B", "xAyBz", false},          {"?", "", false},
      {"**", "x", true},                 {"a?c*", "ABCDEF", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchesPattern(c.pattern, c.name), c.matches) << c.pattern << " ~ " << c.name;
  }
}

class DeleteFilesTest : public ::testing::Test {
 protected:
  void TearDown() override { CloseAll(); }

  // The temporary stream closes at the end of the statement, so the content is on disk before
  // DeleteFiles looks. The three bytes are the size the removal test expects.
  void Make(const std::string& name) { std::ofstream(dir_ / name) << "x\r\n"; }
  std::string In(const std::string& name) const { return (dir_ / name).string(); }
  // Lists directories, links and hidden files too. Sorted, because directory_iterator promises no
  // order.
  std::vector<std::string> Left() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  test_support::ScratchDirectory scratch_{"delete"};
  // Refers into scratch_, so it must be declared after it: members are initialised in declaration
  // order.
  const fs::path& dir_ = scratch_.path();
};

TEST_F(DeleteFilesTest, APatternDeletesOnlyVisibleRegularFiles) {
  for (const char* name : {"FDLOG.076", "fdlog.077", "FDLOG.1", ".FDLOG.078", "KEEP.076"}) {
    Make(name);
  }
  fs::create_directory(dir_ / "FDLOG.079");
  // FDLOG.1 fails on 0 against 1. FDLOG.079 and .FDLOG.078 stay because one is a directory and the
  // other is hidden.
  DeleteFiles(In("fdlog.0??"));
  EXPECT_EQ(Left(), (std::vector<std::string>{".FDLOG.078", "FDLOG.079", "FDLOG.1", "KEEP.076"}));
}

TEST_F(DeleteFilesTest, ANameWithoutWildcardsDeletesTheOneFileTheLookupFinds) {
  // The two names differ only in case, so this needs a host directory that keeps them apart.
  Make("ACTIVITY.LOG");
  Make("activity.log");
  DeleteFiles(In("Activity.Log"));  // no exact match: the first in name order
  EXPECT_EQ(Left(), std::vector<std::string>{"activity.log"});
  Make("ACTIVITY.LOG");
  DeleteFiles(In("activity.log"));  // the exact match wins
  EXPECT_EQ(Left(), std::vector<std::string>{"ACTIVITY.LOG"});
}

TEST_F(DeleteFilesTest, AHiddenFileGoesOnlyWhenNamedInFull) {
  Make(".act.log");
  // The star could take ".act", so the text does match; only the check for hidden entries keeps
  // the file.
  EXPECT_EQ(ErrorOf([&] { DeleteFiles(In("*.log")); }), base::error::kFileNotFound);
  DeleteFiles(In(".ACT.LOG"));
  EXPECT_EQ(Left(), std::vector<std::string>{});
}

TEST_F(DeleteFilesTest, ALinkNamedInFullTakesTheFileItLeadsToAndStays) {
  fs::create_directory(dir_ / "mail");
  Make("mail/real.log");
  // The target is relative to the directory that holds the link, not to the current one.
  fs::create_symlink("mail/real.log", dir_ / "ACTIVITY.LOG");
  DeleteFiles(In("activity.log"));
  EXPECT_EQ(Left(), (std::vector<std::string>{"ACTIVITY.LOG", "mail"}));
  // is_symlink looks at the link itself, so it holds although the target is gone.
  EXPECT_TRUE(fs::is_symlink(dir_ / "ACTIVITY.LOG"));
  EXPECT_FALSE(fs::exists(dir_ / "mail/real.log"));
  // A link that leads nowhere any more names no file.
  EXPECT_EQ(ErrorOf([&] { DeleteFiles(In("ACTIVITY.LOG")); }), base::error::kFileNotFound);
}

TEST_F(DeleteFilesTest, NoMatchOrNoDirectoryRaises53) {
  fs::create_directory(dir_ / "SUB");
  EXPECT_EQ(ErrorOf([&] { DeleteFiles(In("*.LOG")); }), base::error::kFileNotFound);
  // SUB exists, but a directory is not a regular file and so counts as no match.
  EXPECT_EQ(ErrorOf([&] { DeleteFiles(In("SUB")); }), base::error::kFileNotFound);
  EXPECT_EQ(ErrorOf([&] { DeleteFiles(In("NODIR/X.LOG")); }), base::error::kFileNotFound);
  // Only the last component is matched as a pattern; a star before it opens no search through
  // directories.
  EXPECT_EQ(ErrorOf([&] { DeleteFiles(In("*.LOG/X")); }), base::error::kFileNotFound);
}

TEST_F(DeleteFilesTest, AReadOnlyMatchRaises75AfterTheEarlierOnesAreGone) {
  for (const char* name : {"A.LOG", "B.LOG", "C.LOG"}) Make(name);
  fs::permissions(dir_ / "B.LOG",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // Matches go in name order: A.LOG is deleted, B.LOG raises, and C.LOG is never reached.
  EXPECT_EQ(ErrorOf([&] { DeleteFiles(In("*.LOG")); }), base::error::kPathFileAccessError);
  EXPECT_EQ(Left(), (std::vector<std::string>{"B.LOG", "C.LOG"}));
}

TEST_F(DeleteFilesTest, AFileOpenOnAChannelRaises55) {
  Make("FDLOG.076");
  OpenFile(In("FDLOG.076"), 4, OpenMode::input);
  EXPECT_EQ(ErrorOf([&] { DeleteFiles(In("fdlog.*")); }), base::error::kFileAlreadyOpen);
  CloseAll();
  EXPECT_EQ(Left(), std::vector<std::string>{"FDLOG.076"});
}

TEST_F(DeleteFilesTest, TheRemovalHandedInTakesEachMatchAndCanKeepIt) {
  Make("A.LOG");
  Make("B.LOG");
  std::vector<std::string> paths;
  std::vector<std::uint64_t> sizes;
  EXPECT_EQ(ErrorOf([&] {
              // With a removal given, DeleteFiles deletes nothing itself, so A.LOG goes only
              // through the RemoveFile call in here.
              DeleteFiles(In("*.LOG"), [&](const std::string& path, const platform::FileStatus& status) {
                paths.push_back(path);
                sizes.push_back(status.size);
                // Raised after both lists are filled but before the removal, so B.LOG is recorded
                // and yet kept.
                if (sizes.size() == 2) base::RaiseError(base::error::kPermissionDenied);
                platform::Disregard(platform::RemoveFile(path));
              });
            }),
            base::error::kPermissionDenied);
  EXPECT_EQ(paths, (std::vector<std::string>{In("A.LOG"), In("B.LOG")}));
  EXPECT_EQ(sizes, (std::vector<std::uint64_t>{3, 3}));
  EXPECT_EQ(Left(), std::vector<std::string>{"B.LOG"});
}

}  // namespace
}  // namespace kormel::files
