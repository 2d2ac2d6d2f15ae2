#include "platform/byte_marks.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kormel::platform {
namespace {

constexpr std::size_t kWordBits = 64;

std::uint64_t MarkWordByBytes(const char* bytes, std::size_t count, char wanted) {
  std::uint64_t word = 0;
  for (std::size_t j = 0; j < count; ++j) {
    word |= static_cast<std::uint64_t>(bytes[j] == wanted) << j;
  }
  return word;
}

#if defined(__SSE2__)
std::uint64_t MarkWord(const char* bytes, __m128i wanted) {
  std::uint64_t word = 0;
  for (int k = 0; k < 4; ++k) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * k));
    const auto bits = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, wanted)));
    word |= static_cast<std::uint64_t>(bits) << (16 * k);
  }
  return word;
}
#endif

}  // namespace

void MarkBytes(const char* bytes, std::size_t count, char wanted, std::uint64_t* marks) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i pattern = _mm_set1_epi8(wanted);
  for (; i + kWordBits <= count; i += kWordBits) marks[i / kWordBits] = MarkWord(bytes + i, pattern);
#else
  for (; i + kWordBits <= count; i += kWordBits) {
    marks[i / kWordBits] = MarkWordByBytes(bytes + i, kWordBits, wanted);
  }
#endif
  if (i < count) marks[i / kWordBits] = MarkWordByBytes(bytes + i, count - i, wanted);
}

}  // namespace kormel::platform
