/*
 * Checks the compressor from outside, against zlib itself: the collected pieces are inflated as
 * one raw stream and compared with the input, its CRC and the reported sizes. The inputs come from
 * generators with fixed seeds, so each run sees the same bytes.
 */
#include "archive/parallel_deflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>

#include "base/failure.h"

namespace kormel::archive {
namespace {

Bytes LogText(std::size_t size) {
  std::mt19937 random(1);
  std::string text;
  while (text.size() < size) {
    text += "+ 10:" + std::to_string(random() % 60) + "  Calling 2:" + std::to_string(200 + random() % 300) + "/" +
            std::to_string(random() % 999) + "\r\n";
  }
  return Bytes(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(size));
}

Bytes RandomBytes(std::size_t size) {
  std::mt19937 random(2);
  Bytes bytes(size);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  return bytes;
}

Bytes InflateAll(const Bytes& stream, std::size_t expected) {
  z_stream z{};
  EXPECT_EQ(inflateInit2(&z, -15), Z_OK);
  // The spare byte lets a stream that inflates to too much show up as a longer result, and gives
  // zlib a real buffer when nothing is expected.
  Bytes out(expected + 1);
  z.next_in = const_cast<Bytef*>(stream.data());
  z.avail_in = static_cast<uInt>(stream.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
  EXPECT_EQ(z.avail_in, 0u) << "bytes after the final block";
  out.resize(z.total_out);
  inflateEnd(&z);
  return out;
}

Bytes Deflate(const Bytes& input, std::uint64_t size, const DeflatePlan& plan, Deflated& deflated) {
  HeldBytes source(input);
  Bytes stream;
  deflated = DeflateInParallel(source, size, "the input", [&](std::span<const std::uint8_t> piece) {
    stream.insert(stream.end(), piece.begin(), piece.end());
  }, plan);
  return stream;
}

TEST(ParallelDeflateTest, IsOneStreamThatInflatesToTheInputWithItsCrcWhateverTheCut) {
  struct Case {
    std::size_t size;
    std::uint32_t chunk;
    unsigned threads;
    bool text;
  };
  // The sizes lie on and around the edges of a chunk. The 21 chunks on 8 threads exceed the 10 in
  // flight, so writing starts before posting ends; chunks of 1000 bytes build their dictionary
  // from several predecessors; random bytes hardly compress and test the room for output.
  const Case cases[] = {{0, 65536, 4, true},      {1, 65536, 4, true},         {65535, 65536, 4, true},
                        {65536, 65536, 4, true},  {65537, 65536, 4, true},     {20 * 65536 + 17, 65536, 8, true},
                        {100000, 1000, 3, true},  {5 * 65536 + 3, 65536, 2, false}};
  for (const Case& c : cases) {
    const Bytes input = c.text ? LogText(c.size) : RandomBytes(c.size);
    DeflatePlan plan;
    plan.chunkSize = c.chunk;
    plan.threads = c.threads;
    plan.inFlight = c.threads + 2;
    Deflated deflated;
    const Bytes stream = Deflate(input, input.size(), plan, deflated);
    EXPECT_EQ(InflateAll(stream, input.size()), input) << c.size;
    EXPECT_EQ(deflated.crc, static_cast<std::uint32_t>(crc32_z(0, input.data(), input.size()))) << c.size;
    EXPECT_EQ(deflated.size, input.size());
    EXPECT_EQ(deflated.storedSize, stream.size());
  }
}

TEST(ParallelDeflateTest, GivesTheSameBytesOnOneThreadAsOnMany) {
  // 3 MiB make 12 chunks of 256 KiB, enough to keep 8 workers busy at once. The first comparison
  // repeats one plan, the second changes only threads and inFlight.
  const Bytes input = LogText(3 << 20);
  Deflated one, many;
  EXPECT_EQ(Deflate(input, input.size(), PlanFor(1), one), Deflate(input, input.size(), PlanFor(1), many));
  DeflatePlan wide = PlanFor(1);
  wide.threads = 8;
  wide.inFlight = 10;
  EXPECT_EQ(Deflate(input, input.size(), PlanFor(1), one), Deflate(input, input.size(), wide, many));
}

TEST(ParallelDeflateTest, AnInputThatGivesOtherThanItsSizeFails) {
  const Bytes input = LogText(300000);
  Deflated deflated;
  // With one byte too many promised, the second chunk asks for 37857 bytes and gets 37856. With
  // one too few, the read after the last chunk still finds a byte.
  EXPECT_THROW(Deflate(input, input.size() + 1, PlanFor(4), deflated), base::Failure);
  EXPECT_THROW(Deflate(input, input.size() - 1, PlanFor(4), deflated), base::Failure);
}

TEST(ParallelDeflateTest, ThePlanCutsTheSameChunksWhateverTheProcessors) {
  EXPECT_EQ(PlanFor(0).threads, 1u);
  EXPECT_EQ(PlanFor(2).threads, 2u);
  EXPECT_EQ(PlanFor(2).chunkSize, PlanFor(15).chunkSize);  // the same stream of the same content
  EXPECT_EQ(PlanFor(15).inFlight, 17u);
}

}  // namespace
}  // namespace kormel::archive
