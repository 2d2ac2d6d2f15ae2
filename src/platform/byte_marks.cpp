#include "platform/byte_marks.h"

#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define KORMEL_X86_VECTORS 1
#endif

namespace kormel::platform {
namespace {

constexpr std::size_t kWordBits = 64;

// One word of marks, byte by byte: for the end of a stretch, and for CPUs
// without vector instructions.
std::uint64_t MarkWordByBytes(const char* bytes, std::size_t count, char wanted, char watched,
                              bool& sawWatched) {
  std::uint64_t word = 0;
  for (std::size_t j = 0; j < count; ++j) {
    word |= static_cast<std::uint64_t>(bytes[j] == wanted) << j;
    sawWatched |= bytes[j] == watched;
  }
  return word;
}

// Marks the whole words of 64 bytes; gives how many bytes it marked.
using WordMarker = std::size_t (*)(const char*, std::size_t, char, char, std::uint64_t*, bool&);

[[maybe_unused]] std::size_t MarkWordsByBytes(const char* bytes, std::size_t count, char wanted,
                                              char watched, std::uint64_t* marks,
                                              bool& sawWatched) {
  std::size_t i = 0;
  for (; i + kWordBits <= count; i += kWordBits) {
    marks[i / kWordBits] = MarkWordByBytes(bytes + i, kWordBits, wanted, watched, sawWatched);
  }
  return i;
}

#if KORMEL_X86_VECTORS
std::size_t MarkWordsSse2(const char* bytes, std::size_t count, char wanted, char watched,
                          std::uint64_t* marks, bool& sawWatched) {
  const __m128i wantedBytes = _mm_set1_epi8(wanted);
  const __m128i watchedBytes = _mm_set1_epi8(watched);
  __m128i seen = _mm_setzero_si128();
  std::size_t i = 0;
  for (; i + kWordBits <= count; i += kWordBits) {
    std::uint64_t word = 0;
    for (int k = 0; k < 4; ++k) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i + 16 * k));
      const auto bits =
          static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, wantedBytes)));
      word |= static_cast<std::uint64_t>(bits) << (16 * k);
      seen = _mm_or_si128(seen, _mm_cmpeq_epi8(block, watchedBytes));
    }
    marks[i / kWordBits] = word;
  }
  sawWatched |= _mm_movemask_epi8(seen) != 0;
  return i;
}

__attribute__((target("avx2"))) std::size_t MarkWordsAvx2(const char* bytes, std::size_t count,
                                                           char wanted, char watched,
                                                           std::uint64_t* marks,
                                                           bool& sawWatched) {
  const __m256i wantedBytes = _mm256_set1_epi8(wanted);
  const __m256i watchedBytes = _mm256_set1_epi8(watched);
  __m256i seen = _mm256_setzero_si256();
  std::size_t i = 0;
  for (; i + kWordBits <= count; i += kWordBits) {
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + i));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + i + 32));
    const auto lowBits =
        static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, wantedBytes)));
    const auto highBits =
        static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, wantedBytes)));
    marks[i / kWordBits] = lowBits | static_cast<std::uint64_t>(highBits) << 32;
    seen = _mm256_or_si256(seen, _mm256_or_si256(_mm256_cmpeq_epi8(low, watchedBytes),
                                                 _mm256_cmpeq_epi8(high, watchedBytes)));
  }
  sawWatched |= !_mm256_testz_si256(seen, seen);
  return i;
}

WordMarker ChooseWordMarker() {
  return __builtin_cpu_supports("avx2") ? MarkWordsAvx2 : MarkWordsSse2;
}
#else
WordMarker ChooseWordMarker() { return MarkWordsByBytes; }
#endif

}  // namespace

std::size_t MarkBytes(const char* bytes, std::size_t count, char wanted, char watched,
                      std::uint64_t* marks) {
  static const WordMarker markWords = ChooseWordMarker();
  bool sawWatched = false;
  const std::size_t i = markWords(bytes, count, wanted, watched, marks, sawWatched);
  if (i < count) marks[i / kWordBits] = MarkWordByBytes(bytes + i, count - i, wanted, watched, sawWatched);
  if (!sawWatched) return count;
  return static_cast<std::size_t>(static_cast<const char*>(std::memchr(bytes, watched, count)) - bytes);
}

}  // namespace kormel::platform
