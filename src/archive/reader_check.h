// The independent reader's look at a written archive: 7-Zip, run as a
// child, must list the new entry once under its name with its size. Only the
// name and the size are taken from it; the entry's day is the archiver's own
// reading (7-Zip converts every time with today's offset from UTC).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kormel::archive {

/// Where 7-Zip is, for a ZIP archive: the first of its programs in the
/// places of SevenZipFolders; fails naming the places looked in when there
/// is none.
std::string FindSevenZip();

/// The same for an archive that only the full 7-Zip reads (LZH, ARJ): 7z.exe,
/// not Windows' standalone 7za.exe. Empty when there is none on a host that
/// has a 7-Zip reading ZIP only, and then the archiver's own read-back is the
/// check; where every 7-Zip of the host reads every format (p7zip's), fails
/// as FindSevenZip does.
std::string FindFullSevenZip();

/// Runs 7-Zip's listing of `written` (an archive of 7-Zip's `type`, "zip",
/// "lzh" or "arj"; `archivePath` is the
/// archive it is to become, beside which the listing is kept while it is
/// read) and fails unless it lists `name` exactly once, of `size` bytes.
void CheckListedBySevenZip(const std::string& sevenZip, const std::string& written, const std::string& type,
                           const std::string& archivePath,
                           const std::string& name, std::uint64_t size);

/// The sizes 7-Zip's technical listing (7z l -slt) gives for `name`, one
/// for each time it lists it. Exposed for the tests.
std::vector<std::uint64_t> SizesListed(const std::string& listing, const std::string& name);

}  // namespace kormel::archive
