// Packs a member's data as -lh5- on worker threads. The data is cut into
// chunks that are packed apart (no match reaches into an earlier chunk, each
// ends with a whole block) and joined at bit level in their order, so that a
// reader sees one ordinary stream. Each worker unpacks its chunk's bits again
// and compares them with the chunk before the bits are handed on: what is
// written has been read back.
//
// Memory: the chunk being filled and, per worker, one chunk and its bits.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "archive/lzh_bit_writer.h"
#include "archive/lzh_crc16.h"
#include "archive/lzh_method.h"

namespace kormel::archive {

/// Takes the packed bytes, in order, as they are ready.
using LzhPackedSink = std::function<void(std::span<const std::uint8_t>)>;

/// The bytes of data packed apart: small enough for a worker's memory, large
/// enough that the chunks' fresh windows cost little.
inline constexpr std::size_t kLzhChunkBytes = 256 * 1024;

/// The method a member is written with once packed: -lh5- when that made it
/// smaller, else -lh0-, the data stored as it is, as LZH tools do.
LzhMethod LzhMethodFor(std::uint64_t original_size, std::uint64_t packed_size);

/// Packs one member's data as -lh5-.
class LzhEncoder {
 public:
  /// threads: the workers to pack on, at least 1 (1 packs on the caller's
  /// thread). The sink is called on the caller's thread only.
  LzhEncoder(unsigned threads, LzhPackedSink sink, std::size_t chunk_bytes = kLzhChunkBytes);
  ~LzhEncoder();
  LzhEncoder(const LzhEncoder&) = delete;
  LzhEncoder& operator=(const LzhEncoder&) = delete;

  /// Takes more of the data.
  void Write(std::span<const std::uint8_t> bytes);
  /// Packs what is left and hands out the last bytes; the sizes and the sum
  /// are final after it. A chunk whose bits do not unpack to it fails here
  /// or in Write.
  void Finish();

  /// The data's bytes so far.
  std::uint64_t original_size() const { return original_size_; }
  /// The packed bytes handed to the sink so far.
  std::uint64_t packed_size() const { return packed_size_; }
  /// The CRC-16 of the data so far.
  std::uint16_t crc() const { return crc_.value(); }

 private:
  struct Job;
  void Submit();
  void CollectOldest();
  void Emit(const LzhBits& bits);

  unsigned threads_;
  LzhPackedSink sink_;
  std::size_t chunk_bytes_;
  std::vector<std::uint8_t> filling_;
  std::deque<std::unique_ptr<Job>> jobs_;
  LzhBitJoiner joiner_;
  std::vector<std::uint8_t> out_;
  LzhCrc16 crc_;
  std::uint64_t original_size_ = 0;
  std::uint64_t packed_size_ = 0;
};

}  // namespace kormel::archive
