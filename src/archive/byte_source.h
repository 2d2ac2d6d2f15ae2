// Bytes read in order, from wherever they lie: a stretch of a file, an
// entry decoded from an archive, or several of these one after the other.
// The day-file rule weighs a stored entry against the new day copy over
// these, and the compressor takes what it stores from one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "archive/host_file.h"

namespace kormel::archive {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  /// Fills `into` as far as the bytes go: how many it got, 0 at the end.
  virtual std::size_t Read(std::span<std::uint8_t> into) = 0;
};

/// Makes a new source of the same bytes, from their start: for a writer
/// that must read them twice.
using SourceMaker = std::function<std::unique_ptr<ByteSource>()>;

/// `length` bytes of a file from `offset` on.
class FileStretch : public ByteSource {
 public:
  FileStretch(const HostFile& file, std::uint64_t offset, std::uint64_t length)
      : file_(file), at_(offset), end_(offset + length) {}
  std::size_t Read(std::span<std::uint8_t> into) override;

 private:
  const HostFile& file_;
  std::uint64_t at_;
  std::uint64_t end_;
};

/// Bytes held in memory.
class HeldBytes : public ByteSource {
 public:
  explicit HeldBytes(Bytes bytes) : bytes_(std::move(bytes)) {}
  std::size_t Read(std::span<std::uint8_t> into) override;

 private:
  Bytes bytes_;
  std::size_t at_ = 0;
};

/// The first `limit` bytes of another source.
class FirstBytes : public ByteSource {
 public:
  FirstBytes(std::unique_ptr<ByteSource> source, std::uint64_t limit) : source_(std::move(source)), left_(limit) {}
  std::size_t Read(std::span<std::uint8_t> into) override;

 private:
  std::unique_ptr<ByteSource> source_;
  std::uint64_t left_;
};

/// Sources one after the other.
class Joined : public ByteSource {
 public:
  explicit Joined(std::vector<std::unique_ptr<ByteSource>> parts) : parts_(std::move(parts)) {}
  std::size_t Read(std::span<std::uint8_t> into) override;

 private:
  std::vector<std::unique_ptr<ByteSource>> parts_;
  std::size_t at_ = 0;
};

/// The CRC-32 of `length` bytes of a file from `offset` on; a file that
/// ends sooner fails.
std::uint32_t CrcOfStretch(const HostFile& file, std::uint64_t offset, std::uint64_t length);

/// Copies `length` bytes of `from` at `offset` into `to` at `at`, and says
/// their CRC-32, so that the copy can be read back against it.
std::uint32_t CopyStretch(const HostFile& from, std::uint64_t offset, std::uint64_t length, HostFile& to,
                          std::uint64_t at);

/// Reads a whole source, in pieces of `into`'s size, handing each to `take`.
void ReadAll(ByteSource& source, std::span<std::uint8_t> into,
             const std::function<void(std::span<const std::uint8_t>)>& take);

}  // namespace kormel::archive
