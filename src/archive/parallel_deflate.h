// Raw deflate (as zip entries hold it) made on the processors the process
// may use: the input is cut into chunks, each compressed on a worker with
// the 32 KiB in front of it as the dictionary and ended by a sync flush, so
// that the chunks laid end to end are one deflate stream, the last ending
// in the final block. Each worker inflates its chunk again at once and
// compares it with the input, so the check overlaps the writing.
//
// The input is read in order by the calling thread, which also hands the
// compressed chunks to the sink in order; at most a few chunks per worker
// are in flight, so memory stays bounded whatever the input's size, and each
// compressed chunk is kept in a buffer of its own size.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "archive/byte_source.h"

namespace kormel::archive {

/// Takes the next piece of the stream.
using Sink = std::function<void(std::span<const std::uint8_t> piece)>;

/// How the work is cut: threads and chunks sized from the processors.
struct DeflatePlan {
  int level = 6;
  std::uint32_t chunkSize = 512 * 1024;
  unsigned threads = 1;
  /// Chunks compressed or waiting to be written at once.
  unsigned inFlight = 3;
};

/// The plan for `processors` usable processors: one worker each, and
/// chunks of one size whatever their number.
DeflatePlan PlanFor(unsigned processors);

struct Deflated {
  std::uint64_t size = 0;        ///< bytes read from the input
  std::uint64_t storedSize = 0;  ///< bytes handed to the sink
  std::uint32_t crc = 0;         ///< of the input
  bool text = false;             ///< zlib's guess from the first chunk
};

/// Compresses exactly `size` bytes of `input` into the sink, in order; an
/// input that gives more or fewer fails (`what` names it). An empty input
/// gives the two-byte stream of one empty final block. A chunk that does
/// not inflate back to its input fails.
Deflated DeflateInParallel(ByteSource& input, std::uint64_t size, const std::string& what, const Sink& sink,
                           const DeflatePlan& plan);

}  // namespace kormel::archive
