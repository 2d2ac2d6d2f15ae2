// Raw deflate (as zip entries hold it) made on every core: the input is cut
// into chunks, each compressed on its own thread with the 32 KiB in front of it
// as the dictionary and ended by a sync flush, so that the chunks laid end to
// end are one deflate stream, the last one ending in the final block. The
// check inflates the chunks as stored, again on every core.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace kzip {

// Reads exactly into.size() bytes at an offset of the input, or throws.
using ReadAt = std::function<void(std::uint64_t offset, std::span<std::uint8_t> into)>;
// Takes the next piece of the stream.
using Sink = std::function<void(std::span<const std::uint8_t> piece)>;

struct DeflatedChunk {
  std::uint64_t offset = 0;         // in the input
  std::uint32_t size = 0;
  std::uint64_t stored_offset = 0;  // in the stream
  std::uint64_t stored_size = 0;
  std::uint32_t crc = 0;
};

struct Deflated {
  std::uint64_t size = 0;
  std::uint64_t stored_size = 0;
  std::uint32_t crc = 0;
  bool text = false;  // zlib's guess from the first chunk
  std::vector<DeflatedChunk> chunks;
};

struct DeflateOptions {
  int level = 6;
  std::uint32_t chunk_size = 1 << 19;
  unsigned threads = 0;  // 0: one for each core
};

// Compresses size bytes of input into the sink, in order. An empty input
// gives the two-byte stream of one empty final block.
Deflated deflate_in_parallel(const ReadAt& input, std::uint64_t size, const Sink& sink,
                             const DeflateOptions& options = {});

// Inflates the stream as stored (read through stored, whose offset 0 is the
// stream's first byte) chunk by chunk and checks that each gives back its
// size and CRC, that only the last holds the final block and that nothing
// follows it. Throws a Failure on any difference.
void check_inflates(const ReadAt& stored, const ReadAt& input, const Deflated& deflated, unsigned threads = 0);

// Runs job(0) .. job(count - 1) on up to threads threads (0: one for each core);
// the first exception that a job throws is thrown again here once all have stopped.
void run_on_cores(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& job);

}  // namespace kzip
