/*
 * Checks the Windows naming rules against the real drives of the machine the tests run on, so C:
 * and Z: must both exist and be ready. The current directory and the =C: environment entry belong
 * to the whole process; the test that changes them holds a guard that restores both when it ends.
 * The remaining tests leave that state alone and only compare answers for fixed names and letters.
 */
#include "platform/host_shape.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/windows_api.h"
#include "test_support.h"

namespace kormel::platform {
namespace {

namespace fs = std::filesystem;

// A letter that names no drive here.
char MissingDrive() {
  const DWORD drives = GetLogicalDrives();
  for (char letter = 'Y'; letter > 'C'; --letter) {
    // Bit 0 of the mask stands for A, so Y is bit 24. The search runs down from Y to D and never
    // offers Z, which another test here uses as an existing drive.
    if ((drives & (1u << (letter - 'A'))) == 0) return letter;
  }
  return '\0';
}

// The path without its drive, as the current directory of a drive is given.
std::string FromRoot(const fs::path& path) { return path.string().substr(2); }

// Puts the working directory, and drive C:'s current directory, back.
class CurrentDirectoriesKept {
 public:
  CurrentDirectoriesKept() : saved_(fs::current_path()) {
    // With no buffer the call returns the length needed, terminator included, or 0 when there is
    // no such entry; an empty string therefore means that there was nothing to restore.
    saved_c_.resize(GetEnvironmentVariableW(L"=C:", nullptr, 0));
    GetEnvironmentVariableW(L"=C:", saved_c_.data(), static_cast<DWORD>(saved_c_.size()));
  }
  ~CurrentDirectoriesKept() {
    fs::current_path(saved_);
    // Written after the directory change, so the saved value stands whatever that change did to
    // the entry. A null value deletes the entry.
    SetEnvironmentVariableW(L"=C:", saved_c_.empty() ? nullptr : saved_c_.c_str());
  }

 private:
  fs::path saved_;
  std::wstring saved_c_;
};

TEST(HostShape, DrivesAreWindowsOwn) {
  EXPECT_EQ(CheckDrive('C'), HostFault::none);
  EXPECT_EQ(CheckDrive('c'), HostFault::none);
  const char missing = MissingDrive();
  ASSERT_NE(missing, '\0');
  EXPECT_EQ(CheckDrive(missing), HostFault::noDevice) << missing;
  EXPECT_EQ(CheckDrive('1'), HostFault::noDevice);
  EXPECT_EQ(DriveRoot('d'), "D:\\");
  EXPECT_EQ(SubdirectoryPath(SubdirectoryPath(DriveRoot('D'), "FIDO"), "LOGS"), "D:\\FIDO\\LOGS\\");
  for (const char* name : {"\\\\server\\share\\LOG", "//server/share", "\\/server"}) {
    EXPECT_TRUE(IsNetworkName(name)) << name;
  }
  // Only a doubled separator at the very start makes a share; one further in, or a single one,
  // does not.
  for (const char* name : {"\\FIDO\\LOG", "C:\\\\FIDO", "LOGS\\\\X", "\\"}) {
    EXPECT_FALSE(IsNetworkName(name)) << name;
  }
}

TEST(HostShape, EachDriveHasItsOwnCurrentDirectory) {
  CurrentDirectoriesKept kept;
  test_support::ScratchDirectory scratch("drives");
  const fs::path directory = scratch.path() / "FIDO LOGS";
  fs::create_directory(directory);
  // The steps below write and read the =C: entry, which would say nothing about a directory on
  // another drive.
  ASSERT_EQ(directory.string()[0], 'C') << "the scratch directories are on drive C:";

  fs::current_path(directory);
  char drive = '\0';
  EXPECT_EQ(CurrentDrive(drive), HostFault::none);
  EXPECT_EQ(drive, 'C');
  std::string path;
  EXPECT_EQ(DriveCurrentDirectory('c', path), HostFault::none);
  EXPECT_EQ(path, FromRoot(directory));

  // Away on another drive, C: keeps a current directory of its own: the one
  // that cmd.exe and Windows keep in the =C: entry of the environment.
  fs::current_path("Z:\\");
  EXPECT_EQ(CurrentDrive(drive), HostFault::none);
  EXPECT_EQ(drive, 'Z');
  EXPECT_EQ(DriveCurrentDirectory('Z', path), HostFault::none);
  // A root keeps its only separator, while a longer path would lose a trailing one.
  EXPECT_EQ(path, "\\");
  SetEnvironmentVariableW(L"=C:", directory.wstring().c_str());
  EXPECT_EQ(DriveCurrentDirectory('C', path), HostFault::none);
  EXPECT_EQ(path, FromRoot(directory));

  // Possible because the process now stands on Z:. The =C: entry still names the folder, so the
  // lookup of its attributes fails and gives noFile.
  fs::remove(directory);
  EXPECT_EQ(DriveCurrentDirectory('C', path), HostFault::noFile);
}

TEST(HostShape, WritesABackslashBetweenAFolderAndAName) { EXPECT_EQ(NameSeparator(), '\\'); }

TEST(HostShape, KnowsWindowsDeviceNamesInAnyCaseWithOrWithoutAnExtension) {
  // "NUL .LOG" is cut at its first dot to "NUL ", and dropping the blank leaves NUL.
  for (const char* name : {"CON", "prn", "Aux", "NUL", "NUL.LOG", "aux.txt", "COM1", "com9.dat", "LPT1",
                           "lpt9", "CONIN$", "conout$.x", "NUL .LOG", "nul.a.b"}) {
    EXPECT_TRUE(IsDeviceName(name)) << name;
  }
  // COM10 has five characters where four are required, COM0 lies outside 1 to 9, and ".NUL" has
  // nothing before its dot.
  for (const char* name : {"NULL", "COM0", "COM10", "LPT", "CONIN", "AUXI.LOG", "FDLOG.076", "xNUL",
                           "", ".NUL", "CON1"}) {
    EXPECT_FALSE(IsDeviceName(name)) << name;
  }
}

}  // namespace
}  // namespace kormel::platform
