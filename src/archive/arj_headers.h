// ARJ's own headers, read without the ARJ program: the main header and each
// entry's local header, with the CRC-32 that guards each, so that the
// archiver lists an archive, knows an entry's day and checks what arj wrote.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace kormel::archive {

/// An entry as its local header gives it.
struct ArjEntry {
  std::string name;            ///< as stored, its path part included
  std::uint8_t hostOs = 0;     ///< the system that stored it: 2 for UNIX
  std::uint8_t flags = 0;
  std::uint8_t method = 0;
  std::uint8_t fileType = 0;   ///< 0 binary, 1 text, 3 directory, 4 volume label
  std::uint32_t stamp = 0;     ///< the stored time: DOS form, or UNIX seconds from a UNIX host
  std::uint32_t compressedSize = 0;
  std::uint32_t size = 0;
  std::uint32_t crc = 0;
  std::uint64_t headerOffset = 0;
  std::uint64_t dataOffset = 0;
};

/// Reads exactly `into.size()` bytes at an offset, failing when the file
/// ends sooner.
using ReadExactly = std::function<void(std::uint64_t offset, std::span<std::uint8_t> into)>;

/// The entries of an ARJ archive of `size` bytes, in their order; fails
/// (naming `path`) on anything that is not a whole, undamaged ARJ archive:
/// a header whose CRC does not match, data running past the end, a volume
/// of a multi-volume set, a garbled (password) entry.
std::vector<ArjEntry> ReadArjEntries(const ReadExactly& read, std::uint64_t size, const std::string& path);

/// True when an entry's stamp is UNIX seconds rather than DOS form: as
/// ARJ for a UNIX host stores them.
bool StampIsUnixTime(const ArjEntry& entry);

}  // namespace kormel::archive
