/*
 * Drives numbered channels against real files in a temporary directory and checks both the error
 * number raised and the bytes left on disk. A test puts files there, opens them on channels, moves
 * text, and reads the files back past the channel layer, often while a channel is still open, to
 * see what has left its buffer. The channel numbers are state shared by the whole process, so a
 * channel left open by one step would change the next step's result. That is why the tests close
 * between cases and the fixture closes again at the end.
 */
#include "files/channels.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>

#include "base/failure.h"
#include "files/open_faults.h"
#include "platform/test_host.h"
#include "channel_helpers.h"
#include "test_support.h"

namespace kormel::files {
namespace {

using test_support::CloseAll;
using test_support::EndOfInput;
using test_support::ReadByte;

namespace fs = std::filesystem;
using platform::HostFault;

// The number an action raises, or 0.
int ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const base::Failure& failure) {
    // Only a base::Failure turns into a number; another exception goes on to the test framework
    // and fails the test.
    return failure.number();
  }
  return 0;
}

// Gives each test a directory of its own and clears up after it, open channels included, so that a
// failed expectation does not carry over into the next test.
class ChannelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A random suffix keeps test processes that run at the same time out of each other's
    // directories.
    std::random_device random;
    dir_ = fs::temp_directory_path() / ("kormel-channels-" + std::to_string(random()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // Channels are closed before their files are removed. ErrorOf takes the number of a close that
    // fails, so that it does not stop the clearing up.
    ErrorOf([] { CloseAll(); });
    // The directory comes first, because it must be readable to be walked; then each entry gets
    // its write bit back, without which some hosts refuse to delete a read-only file.
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
    for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
      fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add);
    }
    fs::remove_all(dir_);
  }

  std::string At(const std::string& name) const { return (dir_ / name).string(); }
  void Put(const std::string& name, const std::string& bytes) const {
    test_support::PutFile(At(name), bytes);
  }
  std::string Get(const std::string& name) const { return test_support::FileBytes(At(name)); }
  std::string ReadAll(int channel) const {
    std::string bytes;
    for (int byte; (byte = ReadByte(channel)) >= 0;) bytes += static_cast<char>(byte);
    return bytes;
  }
  // Opens, writes and closes on channel 9, which must therefore be free; after the return the text
  // is in the file.
  void Append(const std::string& name, const std::string& text) const {
    OpenFile(At(name), 9, OpenMode::append);
    WriteText(9, text);
    CloseChannels({9});
  }
  fs::path dir_;
};

// Each case uses channel 1 and closes it again, since a channel still in use would raise 55 and
// hide the number under test.
TEST_F(ChannelTest, OpenRaisesTheNumbersOfTheOpenTable) {
  Put("file", "x");
  fs::create_directory(At("DIR"));
  Put("readonly", "keep");
  fs::permissions(At("readonly"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const struct {
    std::string name;
    OpenMode mode;
    int number;
  } cases[] = {
      {"missing", OpenMode::input, 53},
      {"nodir/x", OpenMode::input, 76},      {"nodir/x", OpenMode::output, 76},
      {"nodir/x", OpenMode::append, 76},     {"file/x", OpenMode::output, 76},
      {"DIR", OpenMode::input, 75},          {"DIR", OpenMode::output, 75},
      {"dir", OpenMode::append, 75},         {"readonly", OpenMode::output, 75},
      {"readonly", OpenMode::append, 75},    {"readonly", OpenMode::input, 0},
      {"created.out", OpenMode::output, 0},  {"created.app", OpenMode::append, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ErrorOf([&] { OpenFile(At(c.name), 1, c.mode); }), c.number)
        << c.name << " in mode " << static_cast<int>(c.mode);
    ErrorOf([] { CloseAll(); });
  }
  EXPECT_TRUE(fs::exists(At("created.out")));
  EXPECT_TRUE(fs::exists(At("created.app")));
  // The refused opens for output and append have left the content alone.
  EXPECT_EQ(Get("readonly"), "keep");
  EXPECT_EQ(ErrorOf([&] { OpenFile("", 1, OpenMode::input); }), 52);
  EXPECT_EQ(ErrorOf([&] { OpenFile(At("kormel*.cfg"), 1, OpenMode::input); }), 64);
}

TEST_F(ChannelTest, HostRefusalsMapOntoTheNumbersOfEachMode) {
  // One row for a host fault, one column for the operation it meets. HostFault::other shows why
  // creating has its own column: an output open gives 67, creating the file for output gives 75.
  const struct {
    HostFault fault;
    int input, output, append, create, transfer;
  } cases[] = {
      {HostFault::noDirectory, 76, 76, 76, 76, 75},
      {HostFault::accessDenied, 75, 75, 75, 75, 75},
      {HostFault::locked, 70, 70, 70, 70, 70},
      {HostFault::noHandles, 53, 67, 75, 67, 75},
      {HostFault::noSpace, 53, 67, 75, 67, 75},
      {HostFault::deviceFailure, 57, 57, 57, 57, 57},
      {HostFault::noDevice, 68, 68, 68, 68, 68},
      {HostFault::noMedium, 71, 71, 71, 71, 71},
      {HostFault::badMedium, 72, 72, 72, 72, 72},
      {HostFault::nameTooLong, 64, 64, 64, 64, 64},
      {HostFault::noMemory, 7, 7, 7, 7, 7},
      {HostFault::other, 53, 67, 75, 75, 75},
  };
  for (const auto& c : cases) {
    // Names the row in a failure message, since the expectations below look alike for each fault.
    SCOPED_TRACE(static_cast<int>(c.fault));
    EXPECT_EQ(OpenRefusal(c.fault, OpenMode::input), c.input);
    EXPECT_EQ(OpenRefusal(c.fault, OpenMode::output), c.output);
    EXPECT_EQ(OpenRefusal(c.fault, OpenMode::append), c.append);
    EXPECT_EQ(CreateRefusal(c.fault, OpenMode::output), c.create);
    EXPECT_EQ(TransferRefusal(c.fault), c.transfer);
  }
  // A create that finds no more handles follows the mode, like an open.
  EXPECT_EQ(CreateRefusal(HostFault::noHandles, OpenMode::append), 75);
}

TEST_F(ChannelTest, InputEndsAtTheEndOfFileMark) {
  // The literal is split because a hex escape takes in as many hex digits as follow, and B is one.
  Put("mark", "A\x1a" "B");
  Put("empty", "");
  OpenFile(At("mark"), 1, OpenMode::input);
  OpenFile(At("empty"), 2, OpenMode::input);
  EXPECT_TRUE(EndOfInput(2));
  EXPECT_EQ(ReadByte(2), -1);
  EXPECT_FALSE(EndOfInput(1));
  EXPECT_EQ(ReadByte(1), 'A');
  EXPECT_TRUE(EndOfInput(1));
  EXPECT_EQ(ReadByte(1), -1);
  // The end is lasting: a second read gives -1 again and does not go on to the B behind the mark.
  EXPECT_EQ(ReadByte(1), -1);
}

TEST_F(ChannelTest, DeliversEveryByteAcrossBlocksAndShowsTheNextOneFirst) {
  std::string bytes;
  // Letters a to y with a zero byte at each 26th place, so a zero must pass as data; no byte of
  // the pattern is 1Ah, which would end the input early.
  for (std::size_t i = 0; i < 3 * kChannelBufferSize + 17; ++i) bytes += static_cast<char>(i % 26 == 25 ? 0 : 'a' + i % 26);
  Put("big", bytes + "\x1a" "tail");
  OpenFile(At("big"), 1, OpenMode::input);
  std::string got;
  for (int byte; (byte = ReadByte(1)) >= 0;) {
    got += static_cast<char>(byte);
    // With a buffer of 1024 bytes the text has 3089, and this holds at 1024, 2048 and 3072.
    if (got.size() % kChannelBufferSize == 0 && got.size() < bytes.size()) {
      // At a block's end the next byte is there to look at before it is taken.
      const int next = InputOf(1).Peek();
      EXPECT_EQ(ReadByte(1), next);
      // The byte read for the comparison has been taken from the channel, so it must be added here
      // or the final comparison would miss it.
      got += static_cast<char>(next);
    }
  }
  EXPECT_EQ(got, bytes);
}

TEST_F(ChannelTest, OutputIsCutOnlyAtItsFirstWriteOut) {
  Put("untouched", "old text");
  Put("small", "old text");
  Put("large", "old text");
  OpenFile(At("untouched"), 1, OpenMode::output);
  OpenFile(At("small"), 2, OpenMode::output);
  OpenFile(At("large"), 3, OpenMode::output);
  // These five bytes, CR LF included, stay in the buffer, so the old text is still there until the
  // close.
  WriteLine(2, "new");
  const std::string large(kChannelBufferSize + 1, 'L');
  WriteText(3, large);
  EXPECT_EQ(Get("untouched"), "old text");
  EXPECT_EQ(Get("small"), "old text");
  EXPECT_EQ(Get("large"), large) << "a text of a full buffer goes out at once, after the cut";
  CloseChannels({1, 2, 3});
  // The close cuts the file even though nothing was written on the channel.
  EXPECT_EQ(Get("untouched"), "");
  EXPECT_EQ(Get("small"), "new\r\n");
  EXPECT_EQ(Get("large"), large);
}

TEST_F(ChannelTest, WritesBytesUnchangedWithNoLineWidthAndNoMarkAtTheClose) {
  OpenFile(At("out"), 4, OpenMode::output);
  const std::string line(1000, 'w');
  WriteLine(4, line);
  // The length is given because a string built from the bare literal would stop at the zero byte.
  WriteText(4, std::string("\x1a\0\n", 3));
  WriteText(4, "");
  CloseChannels({4});
  EXPECT_EQ(Get("out"), line + "\r\n" + std::string("\x1a\0\n", 3));
}

TEST_F(ChannelTest, AppendStartsAtAMarkAmongTheLastBytes) {
  // The last three cases lie around this limit of 128. A mark and 127 letters behind it put the
  // mark on the window's first byte, where it counts; with 128 letters it lies just outside and
  // the text goes to the end of the file.
  const std::size_t window = kAppendMarkWindow;
  const struct {
    const char* what;
    std::string before;
    std::string after;
    std::string textEnd;  // what the channel tells of the text it follows
  } cases[] = {
      {"a missing file is created", "", "XY", ""},
      {"no mark: at the end", "abc\r\n", "abc\r\nXY", "\r\n"},
      {"a final mark is overwritten", "abc\x1a", "abcXY", "bc"},
      {"bytes behind the mark that the text does not cover stay", "abc\x1a" "defg", "abcXYefg", "bc"},
      {"the first mark of the window counts", "ab\x1a" "c\x1a" "d", "abXY\x1a" "d", "ab"},
      {"a mark at the window's first byte", "h\x1a" + std::string(window - 1, 't'),
       "hXY" + std::string(window - 2, 't'), "h"},
      {"a mark one byte before the window", "h\x1a" + std::string(window, 't'),
       "h\x1a" + std::string(window, 't') + "XY", "tt"},
      {"a mark 300 bytes back", "h\x1a" + std::string(299, 't'), "h\x1a" + std::string(299, 't') + "XY",
       "tt"},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string name = "log" + std::to_string(++n);
    // An empty `before` leaves the file out altogether, so that the open has to create it.
    if (!c.before.empty()) Put(name, c.before);
    OpenFile(At(name), 9, OpenMode::append);
    // Asked before the write, as it tells of the text in front of the new bytes: at most two, and
    // just one when only "h" precedes the mark.
    EXPECT_EQ(TextEndOf(9), c.textEnd) << c.what;
    WriteText(9, "XY");
    CloseChannels({9});
    EXPECT_EQ(Get(name), c.after) << c.what;
  }
}

TEST_F(ChannelTest, TheSameFileOpensForOutputOnOneChannelOnly) {
  Put("FDLOG.045", "x");
  OpenFile(At("FDLOG.045"), 4, OpenMode::output);
  EXPECT_EQ(ErrorOf([&] { OpenFile(At("FDLOG.045"), 3, OpenMode::output); }), 55);
  EXPECT_EQ(ErrorOf([&] { OpenFile(At("fdlog.045"), 2, OpenMode::append); }), 55);
  EXPECT_EQ(ErrorOf([&] { OpenFile(At("other"), 4, OpenMode::output); }), 55) << "channel in use";
  CloseAll();

  // The output channel's close has emptied the file, so it is filled again; the last check of this
  // test needs the content.
  Put("FDLOG.045", "x");
  OpenFile(At("FDLOG.045"), 1, OpenMode::input);
  // Input may share a file with input. Both channels stay open, and the opens for append and
  // output below are refused because of them.
  EXPECT_EQ(ErrorOf([&] { OpenFile(At("FDLOG.045"), 2, OpenMode::input); }), 0);
  EXPECT_EQ(ErrorOf([&] { OpenFile(At("FDLOG.045"), 3, OpenMode::append); }), 55);
  EXPECT_EQ(ErrorOf([&] { OpenFile(At("FDLOG.045"), 3, OpenMode::output); }), 55);
  // Another name of the same host file is the same file too.
  fs::create_hard_link(At("FDLOG.045"), At("link"));
  EXPECT_EQ(ErrorOf([&] { OpenFile(At("link"), 3, OpenMode::output); }), 55);
  EXPECT_EQ(Get("FDLOG.045"), "x");
}

TEST_F(ChannelTest, FindsNamesWithoutRegardToCaseAndCreatesThemAsWritten) {
  fs::create_directory(At("Logs"));
  Put("Logs/KormelB.Cfg", "found");
  Put("Logs/abc", "lower");
  Put("Logs/ABC", "upper");
  Put("Logs/aBC", "mixed");
  // In byte order capitals come before small letters, so of the three files ABC is first, then
  // aBC, then abc.
  const struct {
    std::string name;
    std::string found;
  } cases[] = {
      {"LOGS/kormelb.cfg", "Logs/KormelB.Cfg"},
      {"logs\\KORMELB.CFG", "Logs/KormelB.Cfg"},
      {"Logs/abc", "Logs/abc"},
      {"Logs/aBC", "Logs/aBC"},
      {"Logs/Abc", "Logs/ABC"},  // no exact match: the first in name order
  };
  for (const auto& c : cases) {
    OpenFile(At(c.name), 1, OpenMode::input);
    platform::FileStatus found;
    ASSERT_EQ(platform::StatPath(At(c.found), found), HostFault::none) << c.found;
    // The names differ only in case, so the host's file number tells which of them was opened.
    EXPECT_EQ(StatusOf(1).inode, found.inode) << c.name;
    CloseAll();
  }

  // The existing directory is found as Logs, while the new file keeps the spelling given here. The
  // append below must then find that file and not create a second one in small letters.
  OpenFile(At("LOGS/FDLOG.076"), 4, OpenMode::output);
  WriteText(4, "day");
  CloseAll();
  EXPECT_TRUE(fs::exists(At("Logs/FDLOG.076")));
  Append("logs/fdlog.076", "+");
  EXPECT_EQ(Get("Logs/FDLOG.076"), "day+");
  EXPECT_FALSE(fs::exists(At("Logs/fdlog.076")));
}

TEST_F(ChannelTest, ClosesTheLastNamedChannelFirst) {
  // Writing out to a full file fails with a full disk, which stops the list.
  const std::string full = platform::AlwaysFullFile();
  if (full.empty()) GTEST_SKIP() << "the host has no file that is always full";
  OpenFile(At("first"), 1, OpenMode::output);
  OpenFile(full, 2, OpenMode::output);
  WriteText(1, "one");
  WriteText(2, "two");
  // Channel 2 is closed first and fails, so channel 1 is not reached: it stays open with "one"
  // still in its buffer.
  EXPECT_EQ(ErrorOf([] { CloseChannels({1, 2}); }), 61);
  EXPECT_EQ(Get("first"), "") << "channel 1 comes after channel 2";
  EXPECT_EQ(ErrorOf([&] { OpenFile(full, 2, OpenMode::output); }), 0) << "a failed write-out frees its channel";
  WriteText(2, "two");
  // Now 7 is passed over, channel 1 is closed and its text written, and only then does channel 2
  // fail.
  EXPECT_EQ(ErrorOf([] { CloseChannels({2, 1, 7}); }), 61);
  EXPECT_EQ(Get("first"), "one");
  EXPECT_EQ(ErrorOf([] { CloseChannels({1, 2, 7}); }), 0) << "channels not open are passed over";
}

TEST_F(ChannelTest, CloseAllRaisesAFailingCloseWithItsChannelFreedAndGoesOnWhenCalledAgain) {
  const std::string full = platform::AlwaysFullFile();
  if (full.empty()) GTEST_SKIP() << "the host has no file that is always full";
  OpenFile(At("a"), 1, OpenMode::output);
  OpenFile(full, 2, OpenMode::output);
  OpenFile(At("c"), 3, OpenMode::append);
  Put("in", "i");
  OpenFile(At("in"), 200, OpenMode::input);
  WriteText(1, "A");
  WriteText(2, "B");
  WriteText(3, "C");
  // Channel 1 is closed, channel 2 raises, and 3 and 200 are left open; the second call closes
  // those two and raises nothing.
  EXPECT_EQ(ErrorOf([] { CloseAll(); }), 61);
  EXPECT_EQ(Get("a"), "A");
  EXPECT_EQ(ErrorOf([] { CloseAll(); }), 0);
  EXPECT_EQ(Get("c"), "C");
  // Opening succeeds only on a free channel, which shows that the failed one was freed too. One
  // file serves the four opens because input can share it.
  for (int channel : {1, 2, 3, 200}) {
    EXPECT_EQ(ErrorOf([&] { OpenFile(At("in"), channel, OpenMode::input); }), 0) << channel;
  }
}

// One number, 52, covers a channel that is not open, one outside 1 to 255, tried just beyond both
// ends, and writing on a channel open for input.
TEST_F(ChannelTest, RefusesChannelsThatAreNotOpenOrOutOfRange) {
  EXPECT_EQ(ErrorOf([] { ReadByte(3); }), 52);
  EXPECT_EQ(ErrorOf([] { WriteText(3, "x"); }), 52);
  EXPECT_EQ(ErrorOf([&] { OpenFile(At("x"), 0, OpenMode::output); }), 52);
  EXPECT_EQ(ErrorOf([&] { OpenFile(At("x"), 256, OpenMode::output); }), 52);
  Put("in", "i");
  OpenFile(At("in"), 1, OpenMode::input);
  EXPECT_EQ(ErrorOf([] { WriteText(1, "x"); }), 52);
}

}  // namespace
}  // namespace kormel::files
