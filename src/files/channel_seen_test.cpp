// What an input channel saw of its file, against a file another program
// appends to: the size read to is what a later step must compare.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "files/channels.h"
#include "channel_helpers.h"

namespace kormel::files {
namespace {

using test_support::CloseAll;
using test_support::EndOfInput;
using test_support::ReadByte;

namespace fs = std::filesystem;

class SeenOfTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    dir_ = fs::temp_directory_path() / ("kormel-seen-" + std::to_string(stamp));
    fs::create_directories(dir_);
    path_ = (dir_ / "ACTIVITY.LOG").string();
  }
  void TearDown() override {
    CloseAll();
    fs::remove_all(dir_);
  }
  void Write(const std::string& bytes, std::ios::openmode mode = std::ios::trunc) {
    std::ofstream(path_, std::ios::binary | std::ios::out | mode) << bytes;
  }
  void ReadToEnd() {
    OpenFile(path_, 1, OpenMode::input);
    while (!EndOfInput(1)) ReadByte(1);
  }

  fs::path dir_;
  std::string path_;
};

TEST_F(SeenOfTest, AFileAppendedToAfterItsEndWasReadShowsTheSizeRead) {
  Write("!a\r\n*b\r\n");
  ReadToEnd();
  Write("!c\r\n", std::ios::app);
  EXPECT_EQ(SeenOf(1).size, 8u);
  EXPECT_EQ(StatusOf(1).size, 12u);
}

TEST_F(SeenOfTest, AFileLeftAloneShowsItsSize) {
  Write("!a\r\n*b\r\n");
  ReadToEnd();
  EXPECT_EQ(SeenOf(1).size, 8u);
  EXPECT_EQ(SeenOf(1).inode, StatusOf(1).inode);
}

TEST_F(SeenOfTest, TextBehindAnEndOfFileMarkKeepsTheFileFromPassingForReadWhole) {
  // What lies behind the mark is never read: the size seen is the mark's offset.
  Write("!a\r\n\x1a rest");
  ReadToEnd();
  EXPECT_EQ(SeenOf(1).size, 4u);
}

TEST_F(SeenOfTest, MarksAloneBehindTheFirstLeaveTheHostsSize) {
  // An old editor's padding holds no line.
  Write("!a\r\n\x1a\x1a\x1a");
  ReadToEnd();
  EXPECT_EQ(SeenOf(1).size, 7u);
}

}  // namespace
}  // namespace kormel::files
