/*
 * Checks that input deflated in chunks by several threads comes out as one ordinary deflate
 * stream, and that check_inflates refuses a stream or chunk table that does not fit the input.
 * Input is served from memory through from(), deflate_all gathers the pieces, and inflate_all
 * reads the result back with plain zlib as an independent judge. The Deflated filled in on the way
 * carries the checksum, the sizes and the chunk table that check_inflates is then given, whole or
 * damaged.
 */
#include "parallel_deflate.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>

#include "failure.hpp"
#include "scratch.hpp"

namespace kzip {
namespace {

using testing::log_text;
using testing::random_bytes;

// Holds a reference to the bytes, so they must outlive the returned reader. A read beyond the end
// throws instead of coming back short, and an empty read skips memcpy, whose pointers could be
// null.
ReadAt from(const Bytes& bytes) {
  return [&bytes](std::uint64_t offset, std::span<std::uint8_t> into) {
    if (offset + into.size() > bytes.size()) throw Failure("read past the end");
    if (!into.empty()) std::memcpy(into.data(), bytes.data() + offset, into.size());
  };
}

// Returns the stream and hands the summary back through deflated. The sink appends without a lock
// or an offset, so it counts on pieces arriving one at a time and in stream order.
Bytes deflate_all(const Bytes& input, Deflated& deflated, DeflateOptions options) {
  Bytes stream;
  deflated = deflate_in_parallel(from(input), input.size(), [&](std::span<const std::uint8_t> piece) {
    stream.insert(stream.end(), piece.begin(), piece.end());
  }, options);
  return stream;
}

// One plain inflate of the whole stream, as any unzip does it.
Bytes inflate_all(const Bytes& stream, std::size_t expected) {
  z_stream z{};
  // Negative window bits mean raw deflate, without a zlib header or trailer, as zip entries hold
  // it; 15 allows the full 32 KiB window.
  EXPECT_EQ(inflateInit2(&z, -15), Z_OK);
  // One byte more than expected, so that a stream which inflates to too much shows in the length,
  // and an empty input still has a buffer to point at.
  Bytes out(expected + 1);
  z.next_in = const_cast<Bytef*>(stream.data());
  z.avail_in = static_cast<uInt>(stream.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  // With Z_FINISH, zlib reports Z_STREAM_END only once the final block is done and all its output
  // has fitted.
  EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
  EXPECT_EQ(z.avail_in, 0u) << "bytes after the final block";
  out.resize(z.total_out);
  inflateEnd(&z);
  return out;
}

// One input size and chunk size; text chooses between repetitive log lines and random bytes that
// deflate cannot shrink.
struct Case {
  const char* what;
  std::size_t size;
  std::uint32_t chunk;
  bool text;
};

class DeflateRoundTrip : public ::testing::TestWithParam<Case> {};

TEST_P(DeflateRoundTrip, IsOneStreamThatInflatesToTheInputWithItsCrc) {
  const Case& c = GetParam();
  Bytes input = c.text ? log_text(c.size) : random_bytes(c.size);
  Deflated deflated;
  Bytes stream = deflate_all(input, deflated, {6, c.chunk, 8});
  EXPECT_EQ(inflate_all(stream, input.size()), input);
  EXPECT_EQ(deflated.crc, static_cast<std::uint32_t>(crc32_z(0, input.data(), input.size())));
  EXPECT_EQ(deflated.size, input.size());
  EXPECT_EQ(deflated.stored_size, stream.size());
  EXPECT_NO_THROW(check_inflates(from(stream), from(input), deflated, 8));
}

// The sizes sit around the chunk borders: 20 * 65536 + 17 makes 21 chunks, the last of 17 bytes.
// With chunks of 1000 bytes, deflate's 32 KiB window reaches back over many chunks.
INSTANTIATE_TEST_SUITE_P(Sizes, DeflateRoundTrip, ::testing::Values(
    Case{"empty", 0, 65536, true},
    Case{"one byte", 1, 65536, true},
    Case{"one chunk less a byte", 65535, 65536, true},
    Case{"exactly one chunk", 65536, 65536, true},
    Case{"a chunk and a byte", 65537, 65536, true},
    Case{"many chunks of text", 20 * 65536 + 17, 65536, true},
    Case{"chunks smaller than the window", 100000, 1000, true},
    Case{"incompressible chunks", 5 * 65536 + 3, 65536, false}),
    [](const auto& info) {
      // Test names may not hold spaces, so "one byte" becomes "one_byte".
      std::string name = info.param.what;
      for (char& ch : name) if (ch == ' ') ch = '_';
      return name;
    });

TEST(Deflate, GivesTheSameBytesOnOneThreadAsOnMany) {
  // 3 MiB in chunks of 256 KiB gives 12 chunks, enough for eight threads to finish out of order.
  Bytes input = log_text(3 << 20);
  Deflated one, many;
  EXPECT_EQ(deflate_all(input, one, {6, 1 << 18, 1}), deflate_all(input, many, {6, 1 << 18, 8}));
}

TEST(Deflate, IsWithinAFractionOfOneWholeStream) {
  // The cost of cutting the input: the flush marks and the dictionaries.
  Bytes input = log_text(8 << 20);
  Deflated deflated;
  std::size_t parallel = deflate_all(input, deflated, {}).size();
  // Goes into compress2 as the room in out and comes back as the length of the compressed data.
  uLongf whole = compressBound(static_cast<uLong>(input.size()));
  Bytes out(whole);
  ASSERT_EQ(compress2(out.data(), &whole, input.data(), static_cast<uLong>(input.size()), 6), Z_OK);
  // Allows at most half a percent over a single zlib run at level 6.
  EXPECT_LT(static_cast<double>(parallel), 1.005 * static_cast<double>(whole));
}

TEST(Deflate, AReadThatFailsStopsEveryThreadAndIsThrown) {
  // Offsets above 196608 fail, so the first of the 40 chunks can be read and the failure comes up
  // while work is under way.
  ReadAt failing = [](std::uint64_t offset, std::span<std::uint8_t>) {
    if (offset > (3u << 16)) throw Failure("the disk went away");
  };
  EXPECT_THROW(deflate_in_parallel(failing, 40 << 16, [](std::span<const std::uint8_t>) {}, {6, 1 << 16, 4}),
               Failure);
}

TEST(CheckInflates, RefusesAStreamThatDiffersFromTheInput) {
  Bytes input = log_text(10 * 65536);
  Deflated deflated;
  const Bytes good = deflate_all(input, deflated, {6, 65536, 4});
  struct Damage {
    const char* what;
    std::function<void(Bytes&, Deflated&)> apply;
  };
  // Each case changes the stream or its description, never the input itself. Where the last byte
  // goes, the chunk's length shrinks with it; otherwise from() could throw for a read past the end
  // and hide what is being tested. The ten chunks make the indexes 3 and 5 valid.
  const Damage damages[] = {
      {"a flipped byte", [](Bytes& s, Deflated&) { s[s.size() / 2] ^= 0x40; }},
      {"the last byte gone", [](Bytes& s, Deflated& d) { s.pop_back(); --d.chunks.back().stored_size; }},
      {"a chunk's sync mark gone",
       [](Bytes&, Deflated& d) { d.chunks[3].stored_size -= 4; }},
      {"the input changed since", [&](Bytes&, Deflated& d) { d.chunks[5].crc ^= 1; }},
  };
  for (const Damage& damage : damages) {
    Bytes stream = good;
    Deflated changed = deflated;
    damage.apply(stream, changed);
    EXPECT_THROW(check_inflates(from(stream), from(input), changed, 4), Failure) << damage.what;
  }
}

TEST(CheckInflates, RefusesAFinalBlockBeforeTheLastChunk) {
  // Two streams of their own laid end to end: the first ends in a final block.
  Bytes first = log_text(70000, 1), second = log_text(70000, 2);
  // A chunk size of 1 MiB keeps each 70000 byte input in a single chunk, so b.chunks[0] describes
  // the whole second stream.
  Deflated a, b;
  Bytes stream = deflate_all(first, a, {6, 1 << 20, 1});
  Bytes tail = deflate_all(second, b, {6, 1 << 20, 1});
  Bytes input = first;
  input.insert(input.end(), second.begin(), second.end());
  stream.insert(stream.end(), tail.begin(), tail.end());
  Deflated both = a;
  DeflatedChunk next = b.chunks[0];
  // Moves the second chunk behind the first in both the input and the stream, so its data is found
  // where the table says. A plain inflate would still stop at the first final block, after 70000
  // bytes.
  next.offset = first.size();
  next.stored_offset = a.stored_size;
  both.chunks.push_back(next);
  EXPECT_THROW(check_inflates(from(stream), from(input), both, 2), Failure);
}

}  // namespace
}  // namespace kzip
