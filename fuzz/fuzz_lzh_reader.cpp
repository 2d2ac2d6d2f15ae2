// Fuzzes the LZH code. With the first byte even, the rest is an archive:
// it is listed and every member read to its end, which must end in its data
// or a Failure, never a crash or a read past the member. With it odd, the
// rest is data: packed on one or two threads in small chunks, it must unpack
// to itself.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "archive/lzh_decoder.h"
#include "archive/lzh_encoder.h"
#include "archive/lzh_member_reader.h"
#include "archive/lzh_walker.h"
#include "base/failure.h"

namespace {

using namespace kormel::archive;

[[noreturn]] void Finding(const char* what) {
  std::fprintf(stderr, "finding: %s\n", what);
  std::abort();
}

class Archive : public LzhByteSource {
 public:
  Archive(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) override {
    if (offset >= size_) return 0;
    std::size_t n = std::min<std::size_t>(into.size(), size_ - offset);
    std::memcpy(into.data(), data_ + offset, n);
    return n;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

std::int64_t Utc(const LzhCivilTime& t) { return t.year * 31622400ll + t.month * 2678400 + t.day * 86400 + t.second; }

void ReadArchive(const std::uint8_t* data, std::size_t size) {
  Archive archive(data, size);
  try {
    LzhListing listing = ListLzhMembers(archive, Utc);
    if (listing.end_offset > size) Finding("the end lies past the archive");
    for (const LzhMemberHeader& member : listing.members) {
      if (member.end_offset() > size) Finding("a member lies past the archive");
      try {
        LzhMemberReader reader(archive, member);
        std::vector<std::uint8_t> buffer(4096);
        std::uint64_t total = 0;
        for (;;) {
          std::size_t n = reader.Read(buffer);
          total += n;
          if (total > member.original_size) Finding("a member reads past its size");
          if (n < buffer.size()) break;
        }
      } catch (const kormel::base::Failure&) {
        // A damaged member; the next may still be sound.
      }
    }
  } catch (const kormel::base::Failure&) {
    // A damaged archive is reported so; nothing more to check.
  }
}

void RoundTrip(const std::uint8_t* data, std::size_t size, unsigned threads) {
  std::vector<std::uint8_t> packed;
  LzhEncoder encoder(threads, [&](std::span<const std::uint8_t> out) { packed.insert(packed.end(), out.begin(), out.end()); }, 97);
  encoder.Write({data, size});
  encoder.Finish();
  std::size_t given = 0;
  LzhDecoder decoder(13, size, [&](std::span<std::uint8_t> into) {
    std::size_t n = std::min(into.size(), packed.size() - given);
    std::memcpy(into.data(), packed.data() + given, n);
    given += n;
    return n;
  });
  std::vector<std::uint8_t> back(size + 1);
  std::size_t n = decoder.Read(back);
  if (decoder.fault() || n != size || std::memcmp(back.data(), data, size) != 0) Finding("packed data does not unpack to itself");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  if (data[0] & 1) {
    RoundTrip(data + 1, size - 1, (data[0] & 2) ? 2 : 1);
  } else {
    ReadArchive(data + 1, size - 1);
  }
  return 0;
}
