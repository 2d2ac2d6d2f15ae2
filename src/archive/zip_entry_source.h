// An entry of a zip archive read back as the bytes it stands for: stored
// entries as they lie, deflated ones inflated as they are read. At its end
// the entry must have given exactly its size and its CRC, or the read
// fails: an entry that does not read back is never taken for a day's lines.
#pragma once

#include <zlib.h>

#include <functional>
#include <memory>
#include <string>

#include "archive/byte_source.h"
#include "archive/zip_records.h"

namespace kormel::archive {

class ZipEntrySource : public ByteSource {
 public:
  /// The entry whose data of `compressedSize` bytes starts at `dataOffset`
  /// of `file` (the archive, or a journal that keeps its bytes); `archive`
  /// names it in a failure.
  ZipEntrySource(const HostFile& file, std::uint64_t dataOffset, const CentralEntry& entry, std::string archive);
  ~ZipEntrySource() override;
  ZipEntrySource(const ZipEntrySource&) = delete;
  ZipEntrySource& operator=(const ZipEntrySource&) = delete;

  std::size_t Read(std::span<std::uint8_t> into) override;

  /// Tells `reached`, after each read of the file, the offset up to which
  /// its stored bytes have been read: a writer may then overwrite them.
  void WatchReads(std::function<void(std::uint64_t end)> reached) { reached_ = std::move(reached); }

 private:
  std::size_t ReadStored(std::span<std::uint8_t> into);
  [[noreturn]] void Unreadable(const std::string& why) const;
  void Finish();

  FileStretch stored_;
  std::uint64_t storedAt_;  // the next stored byte's offset in the file
  std::function<void(std::uint64_t)> reached_;
  CentralEntry entry_;
  std::string archive_;
  z_stream stream_{};
  bool inflating_ = false;
  bool ended_ = false;
  Bytes input_;
  std::uint64_t given_ = 0;
  std::uint32_t crc_ = 0;
};

}  // namespace kormel::archive
