/*
 * Serves bytes in order from a file, from memory or from other sources, and copies or checksums
 * stretches of files. The sources keep their own position and answer 0 at their end, which Joined
 * and ReadAll take as the sign to move on or stop. CrcOfStretch and CopyStretch share EachPiece,
 * which reads through one bounded buffer.
 */
#include "archive/byte_source.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace kormel::archive {

std::size_t FileStretch::Read(std::span<std::uint8_t> into) {
  const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(into.size(), end_ - at_));
  // A file that ends before end_ gives fewer bytes and then 0, without a failure, unlike
  // EachPiece, which insists on the whole length.
  const std::size_t got = file_.ReadSomeAt(at_, into.first(want));
  at_ += got;
  return got;
}

std::size_t HeldBytes::Read(std::span<std::uint8_t> into) {
  const std::size_t count = std::min(into.size(), bytes_.size() - at_);
  if (count > 0) std::memcpy(into.data(), bytes_.data() + at_, count);
  at_ += count;
  return count;
}

std::size_t FirstBytes::Read(std::span<std::uint8_t> into) {
  const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(into.size(), left_));
  if (want == 0) return 0;
  const std::size_t got = source_->Read(into.first(want));
  left_ -= got;
  return got;
}

std::size_t Joined::Read(std::span<std::uint8_t> into) {
  // One call never fills `into` from two parts: parts of 3 and 4 bytes read with room for 10 give
  // 3, then 4, then 0. `into` must have room, since a 0 moves on to the next part for good.
  while (at_ < parts_.size()) {
    if (const std::size_t got = parts_[at_]->Read(into); got > 0) return got;
    ++at_;
  }
  return 0;
}

void ReadAll(ByteSource& source, std::span<std::uint8_t> into,
             const std::function<void(std::span<const std::uint8_t>)>& take) {
  for (;;) {
    const std::size_t got = source.Read(into);
    if (got == 0) return;
    // The next read overwrites these bytes, so `take` must use or copy them before it returns.
    take(into.first(got));
  }
}

namespace {

constexpr std::size_t kStretchPiece = 256 * 1024;

// Hands each piece of a stretch to `take`; fails when the file ends sooner.
void EachPiece(const HostFile& file, std::uint64_t offset, std::uint64_t length,
               const std::function<void(std::span<const std::uint8_t>, std::uint64_t done)>& take) {
  // A short stretch gets a buffer of its own size, and an empty one a single byte that is never
  // filled. A stretch of 600 KiB goes in pieces of 256, 256 and 88 KiB.
  Bytes piece(static_cast<std::size_t>(std::min<std::uint64_t>(kStretchPiece, std::max<std::uint64_t>(length, 1))));
  for (std::uint64_t done = 0; done < length;) {
    const std::size_t step = static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), length - done));
    file.ReadAt(offset + done, std::span(piece).first(step));
    take(std::span(piece).first(step), done);
    done += step;
  }
}

}  // namespace

std::uint32_t CrcOfStretch(const HostFile& file, std::uint64_t offset, std::uint64_t length) {
  std::uint32_t crc = 0;
  EachPiece(file, offset, length, [&](std::span<const std::uint8_t> bytes, std::uint64_t) {
    crc = static_cast<std::uint32_t>(crc32_z(crc, bytes.data(), bytes.size()));
  });
  return crc;
}

std::uint32_t CopyStretch(const HostFile& from, std::uint64_t offset, std::uint64_t length, HostFile& to,
                          std::uint64_t at) {
  std::uint32_t crc = 0;
  EachPiece(from, offset, length, [&](std::span<const std::uint8_t> bytes, std::uint64_t done) {
    to.WriteAt(at + done, bytes);
    crc = static_cast<std::uint32_t>(crc32_z(crc, bytes.data(), bytes.size()));
  });
  return crc;
}

}  // namespace kormel::archive
