// A member's data, unpacked as a stream and checked against its CRC-16.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "archive/lzh_decoder.h"
#include "archive/lzh_crc16.h"
#include "archive/lzh_header.h"

namespace kormel::archive {

/// Reads one member's data from the archive, piece by piece.
class LzhMemberReader {
 public:
  /// Fails for a method kormel cannot read; a directory entry reads as empty.
  LzhMemberReader(LzhByteSource& archive, const LzhMemberHeader& member);
  // The unpacker pulls through this reader: it stays where it was made.
  LzhMemberReader(const LzhMemberReader&) = delete;
  LzhMemberReader& operator=(const LzhMemberReader&) = delete;

  /// Fills `out` with the next bytes of the data; returns how many, fewer
  /// than asked only at its end. Fails for damaged packed data, for data
  /// that ends short of the header's size, and, with its last byte, for a
  /// CRC-16 other than the header's.
  std::size_t Read(std::span<std::uint8_t> out);

 private:
  std::size_t Pull(std::span<std::uint8_t> into);

  LzhByteSource& archive_;
  LzhMemberHeader member_;
  std::uint64_t packed_read_ = 0;
  std::uint64_t produced_ = 0;
  std::unique_ptr<LzhDecoder> decoder_;  // none for stored data
  LzhCrc16 crc_;
  bool checked_ = false;
};

}  // namespace kormel::archive
