#include "archive/seven_zip_places.h"

#include <gtest/gtest.h>

#include "platform/host_shape.h"

namespace kormel::archive {
namespace {

using Folders = std::vector<std::string>;

// `name` in `folder` as the host writes it (its own separator between), so
// that a failure line names the places as the sysop types them.
std::string In(const std::string& folder, const std::string& name) {
  return folder + platform::NameSeparator() + name;
}

// Written with '/', which separates on either system.
TEST(SevenZipFoldersTest, ThePathThenKormelsFolderAndLibexecThenProgramFilesThenTheInstallersRecord) {
  SevenZipHost host;
  host.searchPath = {"C:/windows/system32", "C:/Tools"};
  host.programFolder = "C:/kormel/libexec";
  host.programFiles = {"C:/Program Files", "", "C:/Program Files (x86)"};
  host.installed = {"D:/7-Zip/"};
  EXPECT_EQ(SevenZipFolders(host), (Folders{"C:/windows/system32", "C:/Tools", "C:/kormel", "C:/kormel/libexec",
                                            In("C:/Program Files", "7-Zip"), In("C:/Program Files (x86)", "7-Zip"),
                                            "D:/7-Zip/"}));
}

// As Windows gives them: no '/' comes between a folder and a name.
TEST(SevenZipFoldersTest, AFolderAndANameAreJoinedByTheHostsSeparator) {
  SevenZipHost host;
  host.programFolder = "C:\\kormel";
  host.programFiles = {"C:\\Program Files"};
  EXPECT_EQ(SevenZipFolders(host),
            (Folders{"C:\\kormel", In("C:\\kormel", "libexec"), In("C:\\Program Files", "7-Zip")}));
  EXPECT_EQ(SevenZipCandidates({"C:\\Program Files\\7-Zip"}, {{"7z.exe", true}}, false),
            Folders{In("C:\\Program Files\\7-Zip", "7z.exe")});
}

TEST(SevenZipFoldersTest, EachFolderOnceAndAnArchiverOutsideLibexecLooksBelowItself) {
  const struct {
    SevenZipHost host;
    Folders folders;
  } cases[] = {
      // kormel's folder on the Path, and the installer's folder there too;
      // libexec in any case
      {{{"C:/kormel", "C:/Tools"}, "C:/kormel/LIBEXEC/", {}, {"C:/Tools"}},
       {"C:/kormel", "C:/Tools", "C:/kormel/LIBEXEC"}},
      // the build tree, or an archiver run from a folder of its own
      {{{"/usr/bin"}, "/work/build", {}, {}}, {"/usr/bin", "/work/build", In("/work/build", "libexec")}},
      // libexec at the root of a drive
      {{{}, "/libexec", {}, {}}, {"/", "/libexec"}},
      // nothing known but the search path
      {{{"/bin"}, "", {}, {}}, {"/bin"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SevenZipFolders(c.host), c.folders) << c.host.programFolder;
}

TEST(SevenZipCandidatesTest, EveryNameInOneFolderBeforeTheNextAndOnlyTheFullReaderWhenEveryFormatIsAsked) {
  const std::vector<platform::SevenZipName> names = {{"7z.exe", true}, {"7za.exe", false}};
  const Folders folders = {"C:/Tools", "C:/kormel"};
  EXPECT_EQ(SevenZipCandidates(folders, names, false), (Folders{In("C:/Tools", "7z.exe"), In("C:/Tools", "7za.exe"),
                                                                In("C:/kormel", "7z.exe"), In("C:/kormel", "7za.exe")}));
  EXPECT_EQ(SevenZipCandidates(folders, names, true), (Folders{In("C:/Tools", "7z.exe"), In("C:/kormel", "7z.exe")}));
  EXPECT_EQ(SevenZipCandidates({}, names, false), Folders{});
}

}  // namespace
}  // namespace kormel::archive
