#include "platform/host_shape.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "test_support.h"

namespace kormel::platform {
namespace {

namespace fs = std::filesystem;

TEST(HostShape, HasOneDriveCWhoseRootIsTheRootOfTheFileSystem) {
  char drive = '\0';
  EXPECT_EQ(CurrentDrive(drive), HostFault::none);
  EXPECT_EQ(drive, 'C');
  EXPECT_EQ(CheckDrive('C'), HostFault::none);
  EXPECT_EQ(CheckDrive('c'), HostFault::none);
  for (char other : {'A', 'D', 'z', '1'}) EXPECT_EQ(CheckDrive(other), HostFault::noDevice) << other;
  EXPECT_EQ(DriveRoot('C'), "/");
  EXPECT_EQ(SubdirectoryPath(SubdirectoryPath(DriveRoot('C'), "srv"), "fido"), "/srv/fido/");
  EXPECT_EQ(NameSeparator(), '/');
  // A doubled separator is one separator, not a server.
  EXPECT_FALSE(IsNetworkName("//srv/fido/ACTIVITY.LOG"));
  EXPECT_FALSE(IsNetworkName("\\\\srv\\fido"));
}

// Puts the working directory back at the end of a test.
class WorkingDirectoryKept {
 public:
  WorkingDirectoryKept() : saved_(fs::current_path()) {}
  ~WorkingDirectoryKept() { fs::current_path(saved_); }

 private:
  fs::path saved_;
};

TEST(HostShape, TheCurrentDirectoryOfCIsTheWorkingDirectory) {
  WorkingDirectoryKept kept;
  test_support::ScratchDirectory scratch("drive-c");
  fs::current_path(scratch.path());
  std::string path;
  EXPECT_EQ(DriveCurrentDirectory('c', path), HostFault::none);
  EXPECT_EQ(path, fs::current_path().string());
  EXPECT_EQ(DriveCurrentDirectory('D', path), HostFault::noDevice);

  // A working directory removed under the process is no directory to
  // complete a name against.
  fs::create_directory(scratch.path() / "gone");
  fs::current_path(scratch.path() / "gone");
  fs::remove(scratch.path() / "gone");
  EXPECT_EQ(DriveCurrentDirectory('C', path), HostFault::noFile);
}

}  // namespace
}  // namespace kormel::platform
