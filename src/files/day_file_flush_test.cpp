#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/day_file.h"
#include "platform/file_system.h"
#include "platform/host_call_record.h"
#include "test_support.h"

namespace kormel::files {
namespace {

using platform::HostFault;

const SameDayTest kSameDay = [](std::int64_t, std::int64_t) { return true; };

// The calls of a day file's write and keep over an earlier file of the day.
std::vector<std::string> CallsOfKeeping(const std::string& old, const std::string& content,
                                        std::string& path) {
  test_support::ScratchDirectory scratch("day-file-flush");
  path = (scratch.path() / "FDLOG.076").string();
  test_support::PutFile(path, old);
  platform::FileStatus status;
  EXPECT_EQ(platform::StatPath(path, status), HostFault::none);
  platform::HostCallRecord record;
  std::unique_ptr<DayFile> file = DayFile::Open(path, status, kSameDay, 4096);
  EXPECT_EQ(file->Write(content.data(), content.size()), HostFault::none);
  EXPECT_EQ(file->Keep(), HostFault::none);
  EXPECT_EQ(test_support::FileBytes(path), old + content);
  return record.calls();
}

// A day file that follows the earlier run's lines holds the only copy of
// them once it has taken their file's place: it is on the disk before.
TEST(DayFileFlush, AFileThatFollowsTheOldLinesIsFlushedBeforeItTakesTheirPlace) {
  std::string path;
  const std::vector<std::string> calls = CallsOfKeeping("morning\r\n", "afternoon\r\n", path);
  ASSERT_GE(calls.size(), 2u) << ::testing::PrintToString(calls);
  // The temporary file's name is the run's own: it is the one the rename
  // puts in the day file's place.
  const std::string& rename = calls[calls.size() - 1];
  const std::string suffix = " " + path;
  ASSERT_TRUE(rename.rfind("rename ", 0) == 0 && rename.size() > suffix.size() &&
              rename.compare(rename.size() - suffix.size(), suffix.size(), suffix) == 0)
      << ::testing::PrintToString(calls);
  const std::string temp = rename.substr(7, rename.size() - 7 - suffix.size());
  EXPECT_NE(temp, path);
  EXPECT_EQ(calls[calls.size() - 2], "sync " + temp) << ::testing::PrintToString(calls);
}

}  // namespace
}  // namespace kormel::files
