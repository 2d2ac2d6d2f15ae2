// What the file layer's failures say they concern: the host path, what was
// being done to it and the host's own reason, for the line on standard error.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "base/failure.h"
#include "files/channels.h"
#include "files/delete_files.h"
#include "platform/test_host.h"
#include "channel_helpers.h"
#include "test_support.h"

namespace kormel::files {
namespace {

using test_support::CloseAll;

namespace fs = std::filesystem;

// The line a failure of `action` gives, or "" when it raises nothing.
std::string LineOf(const std::function<void()>& action) {
  // Only base::Failure becomes a line; any other exception goes on to the test framework. An
  // action that unexpectedly succeeds gives "", which differs from every line expected here.
  try {
    action();
  } catch (const base::Failure& failure) {
    return base::FailureLine(failure);
  }
  return "";
}

class FailureDescriptionTest : public ::testing::Test {
 protected:
  // Closing can itself raise, since it may write out what is still held for a channel. LineOf
  // swallows that failure, so that cleaning up adds no second error to a test.
  void TearDown() override { LineOf([] { CloseAll(); }); }

  std::string At(const std::string& name) const { return (scratch_.path() / name).string(); }
  void Put(const std::string& name) const { std::ofstream(At(name)) << "x"; }
  void MakeReadOnly(const std::string& name) const {
    // Takes the write bit from owner, group and others alike, because a file counts as read-only
    // when no user has one. The read bits stay.
    fs::permissions(At(name), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
  }

  test_support::ScratchDirectory scratch_{"failure-descriptions"};
};

TEST_F(FailureDescriptionTest, AnOpenNamesTheHostPathWhatItWasForAndWhy) {
  Put("readonly");
  MakeReadOnly("readonly");
  // Made in upper case and opened below as "dir": the expected line shows the name found on the
  // host, not the one asked for.
  fs::create_directory(At("DIR"));
  const std::string dir = scratch_.path().string();
  const struct {
    std::string name;
    OpenMode mode;
    std::string line;
  } cases[] = {
      {At("missing"), OpenMode::input,
       "kormel: cannot open " + dir + "/missing: No such file or directory (error 53)"},
      // A missing directory: the directories found, then the rest as written.
      {At("nodir/deeper/FDLOG.076"), OpenMode::output,
       "kormel: cannot create " + dir + "/nodir/deeper/FDLOG.076: No such file or directory (error 76)"},
      {At("dir"), OpenMode::append, "kormel: cannot append to " + dir + "/DIR: Is a directory (error 75)"},
      {At("readonly"), OpenMode::output,
       "kormel: cannot create " + dir + "/readonly: " + std::string(platform::ReadOnlyReason()) + " (error 75)"},
      {"", OpenMode::input, "kormel: bad file name \"\": The name is empty (error 52)"},
      {"LOGS\\A\"B", OpenMode::output,
       "kormel: bad file name \"LOGS\\A\"B\": A character that names may not hold (error 64)"},
  };
  // The two bad names are refused while the name is being completed, before any host path exists,
  // so their lines quote the name as written. A missing last component gives 53, but a missing
  // directory before it gives 76.
  for (const auto& c : cases) {
    EXPECT_EQ(LineOf([&] { OpenFile(c.name, 1, c.mode); }), c.line);
  }
  OpenFile(At("twice"), 1, OpenMode::output);
  // Completed names are compared in upper case, so "twice" and "TWICE" are the same open file. The
  // line keeps the spelling of the second request.
  EXPECT_EQ(LineOf([&] { OpenFile(At("TWICE"), 2, OpenMode::append); }),
            "kormel: cannot append to " + At("TWICE") + ": Already open on another channel (error 55)");
}

TEST_F(FailureDescriptionTest, AWriteOutNamesTheFileItCouldNotWriteTo) {
  const std::string full = platform::AlwaysFullFile();
  if (full.empty()) GTEST_SKIP() << "the host has no file that is always full";
  // The link gives the full file a name inside the scratch directory, and the expected line shows
  // that name rather than the link's target.
  fs::create_symlink(full, At("full"));
  OpenFile(At("full"), 4, OpenMode::output);
  // Stands outside LineOf, so the test counts on the text being held back here and on the failure
  // coming only when the channel is closed.
  WriteText(4, "a line");
  EXPECT_EQ(LineOf([] { CloseChannels({4}); }),
            "kormel: cannot write to " + At("full") + ": No space left on device (error 61)");
}

TEST_F(FailureDescriptionTest, ADeletionNamesTheFileOrThePatternAndWhy) {
  Put("kept");
  MakeReadOnly("kept");
  Put("changed");
  // With no match there is no file to name, so the line shows the directory with the pattern
  // behind it. A full name, as in the next check, gets "No such file" instead.
  EXPECT_EQ(LineOf([&] { DeleteFiles(At("*.none")); }),
            "kormel: cannot delete " + At("*.none") + ": No file matches (error 53)");
  EXPECT_EQ(LineOf([&] { DeleteFiles(At("absent")); }),
            "kormel: cannot delete " + At("absent") + ": No such file (error 53)");
  EXPECT_EQ(LineOf([&] { DeleteFiles(At("kept")); }),
            "kormel: cannot delete " + At("kept") + ": " + std::string(platform::ReadOnlyReason()) +
                " (error 75)");
  // A removal handed in names only why; the deletion says of which file.
  EXPECT_EQ(LineOf([&] {
              DeleteFiles(At("changed"), [](const std::string&, const platform::FileStatus&) {
                // While the removal runs, DeleteFiles holds a FailureSubject with the action and
                // the path, which completes this bare reason. The number 70 arrives as raised; it
                // is not turned into the 75 of a refused deletion.
                base::RaiseError(70, base::Because("Changed since it was read"));
              });
            }),
            "kormel: cannot delete " + At("changed") + ": Changed since it was read (error 70)");
}

}  // namespace
}  // namespace kormel::files
