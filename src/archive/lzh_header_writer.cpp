// Writes the level-2 header of a new member.
#include <span>

#include "archive/lzh_crc16.h"
#include "archive/lzh_failure.h"
#include "archive/lzh_header.h"
#include "archive/lzh_header_bytes.h"

namespace kormel::archive {
namespace {

using namespace lzh_bytes;

// Longer names are no day copy's; the header's 16-bit size sets the limit.
constexpr std::size_t kMaxName = 1024;
constexpr std::uint8_t kArchiveAttribute = 0x20;

// One extended header: its type, its data, and the next one's size, which
// the caller sets once it knows it.
void PutExtension(std::vector<std::uint8_t>& out, std::uint8_t type, std::span<const std::uint8_t> data) {
  // This header's own size went into the field before it.
  out.push_back(type);
  out.insert(out.end(), data.begin(), data.end());
}

}  // namespace

std::vector<std::uint8_t> WriteLzhLevel2Header(const LzhNewMember& member) {
  if (member.original_size > kLzhMaxMemberSize || member.packed_size > kLzhMaxMemberSize) {
    RaiseLzhFailure("the member is 4 GiB or larger, more than an LZH header holds");
  }
  if (member.time < 0 || member.time > 0xFFFFFFFFll) RaiseLzhFailure("the time stamp is out of an LZH header's range");
  if (member.name.empty() || member.name.size() > kMaxName) RaiseLzhFailure("the member's name is empty or too long");
  if (member.method != LzhMethod::lh0 && member.method != LzhMethod::lh5) {
    RaiseLzhFailure("kormel writes only -lh0- and -lh5- members");
  }

  std::string_view name = member.name;
  std::string_view directory;
  if (auto slash = name.rfind('/'); slash != std::string_view::npos) {
    directory = name.substr(0, slash + 1);
    name = name.substr(slash + 1);
    if (name.empty()) RaiseLzhFailure("the member's name ends with a directory separator");
  }

  std::vector<std::uint8_t> out;
  out.reserve(64 + member.name.size());
  Put16(out, 0);  // the header's size, set at the end
  std::string_view method = LzhMethodName(member.method);
  out.insert(out.end(), method.begin(), method.end());
  Put32(out, static_cast<std::uint32_t>(member.packed_size));
  Put32(out, static_cast<std::uint32_t>(member.original_size));
  Put32(out, static_cast<std::uint32_t>(member.time));
  out.push_back(kArchiveAttribute);
  out.push_back(2);  // the level
  Put16(out, member.crc);
  out.push_back('U');

  // Each extended header is preceded by its size: type, data and the next
  // size field.
  auto extension = [&](std::uint8_t type, std::span<const std::uint8_t> data) {
    Put16(out, static_cast<std::uint32_t>(1 + data.size() + 2));
    PutExtension(out, type, data);
  };
  const std::uint8_t no_crc_yet[2] = {0, 0};
  extension(0x00, no_crc_yet);
  std::size_t header_crc_at = out.size() - 2;
  extension(0x01, std::span(reinterpret_cast<const std::uint8_t*>(name.data()), name.size()));
  if (!directory.empty()) {
    std::vector<std::uint8_t> path(directory.begin(), directory.end());
    for (auto& byte : path) {
      if (byte == '/') byte = 0xFF;
    }
    extension(0x02, path);
  }
  const std::uint8_t mode[2] = {static_cast<std::uint8_t>(member.unix_mode), static_cast<std::uint8_t>(member.unix_mode >> 8)};
  extension(0x50, mode);
  Put16(out, 0);  // no further extended header

  // A header whose size has a low byte of 0 would begin with the end mark.
  if ((out.size() & 0xFF) == 0) out.push_back(0);
  Set16(out, 0, static_cast<std::uint32_t>(out.size()));
  Set16(out, header_crc_at, LzhCrc16Of(out));
  return out;
}

}  // namespace kormel::archive
