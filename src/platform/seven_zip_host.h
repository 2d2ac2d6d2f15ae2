// What the host says about where 7-Zip, the independent reader of the
// archives, may be: its program names and the folders its installer
// recorded. The order in which the places are tried is the archiver's.
#pragma once

#include <string>
#include <vector>

namespace kormel::platform {

/// One of 7-Zip's program names, and whether it reads every archive format
/// the archiver writes or ZIP only.
struct SevenZipName {
  std::string name;
  bool readsEveryFormat = true;
};

/// 7-Zip's program names in the order they are tried in one folder: 7z and
/// 7za on POSIX (both p7zip-full's, both read LZH and ARJ), 7z.exe and then
/// 7za.exe on Windows (the standalone 7za.exe reads ZIP only).
std::vector<SevenZipName> SevenZipNames();

/// The folders 7-Zip's installer recorded: on Windows the values Path64
/// and Path of HKLM\SOFTWARE\7-Zip, in the registry's 64-bit view and then
/// its 32-bit one, each folder once; none on POSIX.
std::vector<std::string> SevenZipInstalledFolders();

/// Where the installer's record is, for a failure line that names every
/// place looked in; empty where there is none.
std::string SevenZipRecordName();

/// What the sysop installs to have 7-Zip, for the same line.
std::string SevenZipPackageHint();

}  // namespace kormel::platform
