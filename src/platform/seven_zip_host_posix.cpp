// POSIX: 7-Zip is p7zip-full's, found on the search path.
#include "platform/seven_zip_host.h"

namespace kormel::platform {

std::vector<SevenZipName> SevenZipNames() { return {{"7z", true}, {"7za", true}}; }

std::vector<std::string> SevenZipInstalledFolders() { return {}; }

std::string SevenZipRecordName() { return {}; }

std::string SevenZipPackageHint() { return "Debian package p7zip-full"; }

}  // namespace kormel::platform
