/*
 * Checks the Windows file primitives against real files in a scratch directory: sharing and locks,
 * raw bytes, file identity, attributes, the sorting of refusals, long paths, renaming and path
 * resolution. Files are mostly set up and looked at through the standard library or Win32
 * directly, so the primitives are measured against a second witness and not only against
 * themselves. State that outlives one call makes the order of steps matter in several tests: open
 * handles and their locks, the latest refusal that ReasonOf consults, and the current directory of
 * the process.
 */
#include "platform/file_system.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/random_access.h"
#include "platform/safe_files.h"
#include "platform/windows_api.h"
#include "test_support.h"

namespace kormel::platform {
namespace {

namespace fs = std::filesystem;

// GoogleTest builds a new fixture object for each test, so scratch_ is constructed anew each time
// and no test relies on files that another one put there.
class FileSystemTest : public ::testing::Test {
 protected:
  std::string At(const std::string& name) const { return (scratch_.path() / name).string(); }
  void Put(const std::string& name, const std::string& bytes) const {
    // The stream is a temporary and closes at the end of this statement, so no handle of it is
    // left to disturb the sharing checks. Binary mode keeps CR LF as given.
    std::ofstream(scratch_.path() / name, std::ios::binary) << bytes;
  }
  std::string Get(const std::string& name) const {
    std::ifstream in(scratch_.path() / name, std::ios::binary);
    // The empty braces make the end iterator. A file that cannot be opened yields an empty string,
    // not a failure.
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void SetAttributes(const std::string& name, DWORD attributes) const {
    // The call replaces the whole set of attributes, it does not add to it. A failed ASSERT leaves
    // only this helper; the test goes on.
    ASSERT_TRUE(SetFileAttributesW((scratch_.path() / name).wstring().c_str(), attributes));
  }

  test_support::ScratchDirectory scratch_{"file-system"};
};

// A reader that shares reading only, as 7-Zip opens an archive.
bool ReaderGetsIn(const std::string& path) {
  // Windows checks sharing both ways: a reader that does not share writing is refused as long as
  // another handle to the file is open with write access.
  const HANDLE reader = CreateFileW(fs::path(path).wstring().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // Any failure counts as being kept out, a missing file too, so the answer means something only
  // for a file known to exist.
  if (reader == INVALID_HANDLE_VALUE) return false;
  ::CloseHandle(reader);
  return true;
}

TEST_F(FileSystemTest, AReopenedHandleLetsAReaderInAndKeepsTheLocksThroughout) {
  Put("FDLOG03.ZIP", "PK");
  int archive = -1, other = -1;
  ASSERT_EQ(OpenExisting(At("FDLOG03.ZIP"), Access::readWrite, archive), HostFault::none);
  // A Win32 lock belongs to the handle, so two handles in one process can stand for two programs.
  ASSERT_EQ(OpenExisting(At("FDLOG03.ZIP"), Access::readWrite, other), HostFault::none);
  ASSERT_EQ(TryLock(archive), HostFault::none);
  EXPECT_EQ(TryLock(other), HostFault::locked);
  EXPECT_FALSE(ReaderGetsIn(At("FDLOG03.ZIP")));
  // This handle has write access too and would keep the reader out by itself, whatever became of
  // the first one.
  ASSERT_EQ(CloseHandle(other), HostFault::none);

  // To reading only, and back to writing, as a failed check does.
  ASSERT_EQ(ReopenHoldingLocks(archive, Access::read), HostFault::none);
  EXPECT_TRUE(ReaderGetsIn(At("FDLOG03.ZIP")));
  // Opened for reading only, so that it can probe the lock without bringing back a second writer.
  ASSERT_EQ(OpenExisting(At("FDLOG03.ZIP"), Access::read, other), HostFault::none);
  EXPECT_EQ(TryLock(other), HostFault::locked);
  ASSERT_EQ(ReopenHoldingLocks(archive, Access::readWrite), HostFault::none);
  EXPECT_EQ(TryLock(other), HostFault::locked);
  // Offset 2 is just behind "PK", which makes "PKxy" below. That the write succeeds shows that the
  // handle has its write access back.
  EXPECT_EQ(WriteAt(archive, 2, "xy", 2), HostFault::none);
  ASSERT_EQ(CloseHandle(archive), HostFault::none);
  // Closing the handle released its lock, so the same attempt that was refused above now succeeds.
  EXPECT_EQ(TryLock(other), HostFault::none);
  EXPECT_EQ(CloseHandle(other), HostFault::none);
  EXPECT_EQ(Get("FDLOG03.ZIP"), "PKxy");

  // A temporary file's own lock passes too: the sweep leaves it while it is held.
  TemporaryFile temp;
  ASSERT_EQ(CreateTemporaryBeside(At("FDLOG03.ZIP"), temp), HostFault::none);
  ASSERT_EQ(ReopenHoldingLocks(temp.handle, Access::read), HostFault::none);
  RemoveDeadTemporaries(At("FDLOG03.ZIP"));
  EXPECT_TRUE(fs::exists(temp.path));
  ASSERT_EQ(CloseHandle(temp.handle), HostFault::none);
  RemoveDeadTemporaries(At("FDLOG03.ZIP"));
  EXPECT_FALSE(fs::exists(temp.path));
}

TEST_F(FileSystemTest, BytesGoInAndComeOutAsTheyAre) {
  // No text mode: CR LF stays two bytes, and 1Ah ends nothing.
  const std::string bytes = "a\r\nb\nc\x1a" "d\r\n\x1a";
  int handle = -1;
  ASSERT_EQ(CreateNew(At("FDLOG.076"), Access::write, handle), HostFault::none);
  std::size_t stored = 0;
  EXPECT_EQ(WriteAll(handle, bytes.data(), bytes.size(), stored), HostFault::none);
  EXPECT_EQ(stored, bytes.size());
  EXPECT_EQ(CloseHandle(handle), HostFault::none);
  EXPECT_EQ(Get("FDLOG.076"), bytes);

  ASSERT_EQ(OpenExisting(At("FDLOG.076"), Access::read, handle), HostFault::none);
  char buffer[64];
  std::size_t got = 0;
  // A read at an offset leaves the position of the reading where it was.
  EXPECT_EQ(ReadAt(handle, 6, buffer, 3, got), HostFault::none);
  // Bytes 6 to 8 of the 11 written. The literal is split because the d would otherwise be read as
  // a further digit of the hex escape.
  EXPECT_EQ(std::string(buffer, got), "\x1a" "d\r");
  EXPECT_EQ(ReadBlock(handle, buffer, sizeof buffer, got), HostFault::none);
  EXPECT_EQ(std::string(buffer, got), bytes);
  // The end of the file is no fault: the call succeeds with a count of 0.
  EXPECT_EQ(ReadBlock(handle, buffer, sizeof buffer, got), HostFault::none);
  EXPECT_EQ(got, 0u);
  FileStatus status;
  EXPECT_EQ(StatHandle(handle, status), HostFault::none);
  EXPECT_EQ(status.size, bytes.size());
  EXPECT_EQ(CloseHandle(handle), HostFault::none);
  // The name is taken, and SortOf has no case of its own for that refusal, so it falls to the
  // default.
  EXPECT_EQ(CreateNew(At("FDLOG.076"), Access::write, handle), HostFault::other);
}

TEST_F(FileSystemTest, IdentityIsTheVolumeAndTheFileIndex) {
  Put("ACTIVITY.LOG", "one\r\n");
  // The same bytes as the first file, so content and size cannot tell the two apart; only the
  // index can.
  Put("OTHER.LOG", "one\r\n");
  FileStatus byPath, byHandle, other;
  // Asked for in lower case on purpose: Windows finds the same file, and the identity must not
  // depend on the spelling.
  ASSERT_EQ(StatPath(At("activity.log"), byPath), HostFault::none);
  int handle = -1;
  ASSERT_EQ(OpenExisting(At("ACTIVITY.LOG"), Access::read, handle), HostFault::none);
  EXPECT_EQ(StatHandle(handle, byHandle), HostFault::none);
  EXPECT_EQ(CloseHandle(handle), HostFault::none);
  ASSERT_EQ(StatPath(At("OTHER.LOG"), other), HostFault::none);
  EXPECT_TRUE(byPath.isRegular);
  EXPECT_EQ(byPath.device, byHandle.device);
  EXPECT_EQ(byPath.inode, byHandle.inode);
  EXPECT_EQ(byPath.modifiedNs, byHandle.modifiedNs);
  EXPECT_NE(byPath.inode, other.inode);
  // The last-write time, from the epoch of 1970.
  const auto written = fs::last_write_time(scratch_.path() / "ACTIVITY.LOG");
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
      std::chrono::file_clock::to_sys(written).time_since_epoch());
  // Both sides drop the fraction of a second: 1.9 s, held as 1900000000 ns, gives 1 either way.
  EXPECT_EQ(byPath.modifiedNs / 1000000000, seconds.count());
}

TEST_F(FileSystemTest, TheMailerLogCanGrowAndGoWhileItIsRead) {
  Put("ACTIVITY.LOG", "one\r\n");
  int reading = -1, mailer = -1;
  ASSERT_EQ(OpenExisting(At("ACTIVITY.LOG"), Access::read, reading), HostFault::none);
  ASSERT_EQ(OpenExisting(At("ACTIVITY.LOG"), Access::readWrite, mailer), HostFault::none);
  std::size_t stored = 0;
  // A newly opened handle stands at 0; without the seek past the 5 bytes of "one", CR and LF, the
  // write would replace them.
  EXPECT_EQ(SeekTo(mailer, 5), HostFault::none);
  EXPECT_EQ(WriteAll(mailer, "two\r\n", 5, stored), HostFault::none);
  char buffer[16];
  std::size_t got = 0;
  EXPECT_EQ(ReadBlock(reading, buffer, sizeof buffer, got), HostFault::none);
  EXPECT_EQ(std::string(buffer, got), "one\r\ntwo\r\n");
  EXPECT_EQ(CloseHandle(mailer), HostFault::none);
  // The reader's handle is still open; the removal succeeds because that handle shares deletion.
  EXPECT_EQ(RemoveFile(At("ACTIVITY.LOG")), HostFault::none);
  EXPECT_EQ(CloseHandle(reading), HostFault::none);
  FileStatus status;
  // Asked only after the last handle is closed: until then the deletion may be pending, and the
  // name would be refused as accessDenied instead of missing.
  EXPECT_EQ(StatPath(At("ACTIVITY.LOG"), status), HostFault::noFile);
}

TEST_F(FileSystemTest, AttributesSayReadOnlyAndHidden) {
  for (const char* name : {"PLAIN.LOG", "HIDDEN.LOG", "SYSTEM.LOG", "READONLY.LOG"}) {
    Put(name, "x");
  }
  fs::create_directory(scratch_.path() / "DIR");
  SetAttributes("HIDDEN.LOG", FILE_ATTRIBUTE_HIDDEN);
  SetAttributes("SYSTEM.LOG", FILE_ATTRIBUTE_SYSTEM);
  SetAttributes("READONLY.LOG", FILE_ATTRIBUTE_READONLY);
  SetAttributes("DIR", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY);

  std::vector<DirectoryEntry> entries;
  ASSERT_EQ(ListDirectory(scratch_.path().string(), entries), HostFault::none);
  std::vector<std::string> names, hidden;
  for (const DirectoryEntry& entry : entries) {
    names.push_back(entry.name);
    if (entry.hidden) hidden.push_back(entry.name);
    EXPECT_EQ(entry.isDirectory, entry.name == "DIR") << entry.name;
    EXPECT_EQ(entry.isRegular, entry.name != "DIR") << entry.name;
  }
  // The order can be compared directly because ListDirectory sorts by name; it also leaves out the
  // entries for the directory itself and its parent.
  EXPECT_EQ(names, (std::vector<std::string>{"DIR", "HIDDEN.LOG", "PLAIN.LOG", "READONLY.LOG",
                                             "SYSTEM.LOG"}));
  // The system attribute counts as hidden too.
  EXPECT_EQ(hidden, (std::vector<std::string>{"HIDDEN.LOG", "SYSTEM.LOG"}));

  FileStatus status;
  ASSERT_EQ(StatPath(At("READONLY.LOG"), status), HostFault::none);
  EXPECT_TRUE(status.readOnly);
  ASSERT_EQ(StatPath(At("DIR"), status), HostFault::none);
  EXPECT_TRUE(status.isDirectory);
  EXPECT_FALSE(status.readOnly) << "a directory's attribute says nothing of its files";
  ASSERT_EQ(StatPath(At("PLAIN.LOG"), status), HostFault::none);
  EXPECT_FALSE(status.readOnly);
  // Taken off again because Windows refuses to delete a read-only file, which would hinder
  // clearing the scratch directory.
  SetAttributes("READONLY.LOG", FILE_ATTRIBUTE_NORMAL);
}

TEST_F(FileSystemTest, RefusalsAreSortedByWhatIsMissing) {
  Put("FILE", "x");
  FileStatus status;
  std::vector<DirectoryEntry> entries;
  EXPECT_EQ(StatPath(At("MISSING"), status), HostFault::noFile);
  EXPECT_EQ(StatPath(At("NODIR\\X"), status), HostFault::noDirectory);
  // StatPath answers this itself, before Windows is asked, because of the wildcard in the last
  // part of the name.
  EXPECT_EQ(StatPath(At("*.LOG"), status), HostFault::noFile);
  // Here the directory is itself the thing asked for, so ListDirectory turns a path not found into
  // noFile, where StatPath above says noDirectory.
  EXPECT_EQ(ListDirectory(At("NODIR"), entries), HostFault::noFile);
  EXPECT_NE(ListDirectory(At("FILE"), entries), HostFault::none);
  int handle = -1;
  EXPECT_EQ(CreateNew(At("NODIR\\X"), Access::write, handle), HostFault::noDirectory);
  EXPECT_EQ(OpenExisting(At("MISSING"), Access::read, handle), HostFault::noFile);
  EXPECT_EQ(RemoveFile(At("MISSING")), HostFault::noFile);
  // Slashes separate as backslashes do.
  EXPECT_EQ(StatPath(scratch_.path().string() + "/FILE", status), HostFault::none);
}

TEST_F(FileSystemTest, PathsLongerThanMaxPathWork) {
  // Nested directories until the path is well past MAX_PATH (260).
  std::wstring directory = L"\\\\?\\" + scratch_.path().wstring();
  // The same place spelled twice: the prefixed wide form lets CreateDirectoryW pass the length
  // limit, the plain one is what the primitives must cope with. Each round adds 41 characters to
  // both, so a start of 60 ends at 429.
  std::string path = scratch_.path().string();
  while (path.size() < 400) {
    directory += L"\\" + std::wstring(40, L'd');
    path += "\\" + std::string(40, 'd');
    ASSERT_TRUE(CreateDirectoryW(directory.c_str(), nullptr));
  }
  const std::string file = path + "\\FDLOG.076";
  int handle = -1;
  ASSERT_EQ(CreateNew(file, Access::write, handle), HostFault::none);
  std::size_t stored = 0;
  EXPECT_EQ(WriteAll(handle, "x\r\n", 3, stored), HostFault::none);
  EXPECT_EQ(CloseHandle(handle), HostFault::none);
  FileStatus status;
  EXPECT_EQ(StatPath(file, status), HostFault::none);
  EXPECT_EQ(status.size, 3u);
  EXPECT_EQ(SyncPath(file), HostFault::none);
  // For a directory SyncPath returns success once its attributes are read, without opening it.
  EXPECT_EQ(SyncPath(path), HostFault::none);
  std::vector<DirectoryEntry> entries;
  EXPECT_EQ(ListDirectory(path, entries), HostFault::none);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "FDLOG.076");
  EXPECT_EQ(RemoveFile(file), HostFault::none);
  // The scratch directory's own removal cannot reach this deep.
  while (directory.size() > 4 + scratch_.path().wstring().size()) {
    // Works from the innermost directory outwards, since only an empty one can be removed; the
    // file had to go first. The 4 in the condition is the length of the prefix.
    RemoveDirectoryW(directory.c_str());
    directory.resize(directory.rfind(L'\\'));
  }
}

TEST_F(FileSystemTest, ADayFileTakesTheOldOnesPlaceInOneStep) {
  Put("FDLOG.076", "old\r\n");
  Put(".FDLOG.TMP", "new\r\n");
  int handle = -1;
  // Opened with write access because flushing a file's buffers requires it.
  ASSERT_EQ(OpenExisting(At(".FDLOG.TMP"), Access::readWrite, handle), HostFault::none);
  EXPECT_EQ(SyncHandle(handle), HostFault::none);
  EXPECT_EQ(CloseHandle(handle), HostFault::none);
  EXPECT_EQ(RenameOver(At(".FDLOG.TMP"), At("FDLOG.076")), HostFault::none);
  EXPECT_EQ(Get("FDLOG.076"), "new\r\n");
  FileStatus status;
  EXPECT_EQ(StatPath(At(".FDLOG.TMP"), status), HostFault::noFile);
  // The first rename used up the source, so the second finds nothing to move.
  EXPECT_EQ(RenameOver(At(".FDLOG.TMP"), At("FDLOG.076")), HostFault::noFile);
}

TEST_F(FileSystemTest, TheReadOnlyAttributeRefusesWritingWhateverTheAccount) {
  Put("PLAIN.LOG", "x");
  Put("READONLY.LOG", "x");
  SetAttributes("READONLY.LOG", FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(CheckWritable(At("PLAIN.LOG")), HostFault::none);
  EXPECT_EQ(CheckWritable(At("READONLY.LOG")), HostFault::accessDenied);
  // Also leaves noFile as the latest refusal, so the words for accessDenied below come from
  // CodeOfKind and those for noFile from the recorded code.
  EXPECT_EQ(CheckWritable(At("MISSING.LOG")), HostFault::noFile);
  // Windows' own words, without the full stop that ends them.
  const std::string words = ReasonOf(HostFault::accessDenied);
  EXPECT_FALSE(words.empty());
  EXPECT_NE(words.back(), '.');
  EXPECT_EQ(words, ReasonOf(HostFault::accessDenied)) << "asking again changes nothing";
  EXPECT_NE(ReasonOf(HostFault::noFile), words);
  SetAttributes("READONLY.LOG", FILE_ATTRIBUTE_NORMAL);
}

TEST_F(FileSystemTest, ANameThatIsNoLinkResolvesToItself) {
  Put("ACTIVITY.LOG", "x");
  std::string resolved;
  EXPECT_EQ(ResolvePath(At("ACTIVITY.LOG"), resolved), HostFault::none);
  EXPECT_EQ(resolved, At("ACTIVITY.LOG"));
  EXPECT_EQ(ResolvePath(At("MISSING.LOG"), resolved), HostFault::noFile);
  // The string still held the path from the call before; ResolvePath clears it first, so a failure
  // leaves no stale result.
  EXPECT_TRUE(resolved.empty());
}

TEST_F(FileSystemTest, TheCurrentDirectoryIsGivenFromTheRootOfItsDrive) {
  const fs::path saved = fs::current_path();
  fs::current_path(scratch_.path());
  std::string path;
  // Kept and checked later, so that no failed assertion can leave the test before the directory is
  // restored. It belongs to the whole process, and Windows will not remove a directory that is
  // current.
  const HostFault fault = CurrentDirectory(path);
  fs::current_path(saved);
  EXPECT_EQ(fault, HostFault::none);
  // Cuts the drive letter and colon: C:\Temp\x is expected as \Temp\x. This presumes a scratch
  // directory on a lettered drive, not on a share.
  EXPECT_EQ(path, scratch_.path().string().substr(2));
}

}  // namespace
}  // namespace kormel::platform
