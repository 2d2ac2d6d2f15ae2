#include "platform/byte_marks.h"

#include <algorithm>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define KORMEL_X86_VECTORS 1
#endif

namespace kormel::platform {
namespace {

constexpr std::size_t kWordBits = 64;

// One word of marks for one value, byte by byte: for the end of a stretch,
// and for CPUs without vector instructions.
std::uint64_t MarkWordByBytes(const char* bytes, std::size_t count, char value) {
  std::uint64_t word = 0;
  for (std::size_t j = 0; j < count; ++j) word |= static_cast<std::uint64_t>(bytes[j] == value) << j;
  return word;
}

// The loops below mark the whole words of 64 bytes and give how many bytes
// they marked.
[[maybe_unused]] std::size_t MarkWordsByBytes(const char* bytes, std::size_t count,
                                              std::span<const ByteMarks> wanted) {
  std::size_t i = 0;
  for (; i + kWordBits <= count; i += kWordBits) {
    for (const ByteMarks& each : wanted) each.marks[i / kWordBits] = MarkWordByBytes(bytes + i, kWordBits, each.value);
  }
  return i;
}

#if KORMEL_X86_VECTORS
// The vector loops are made for each number of values, and their loops over
// the values unrolled, so that the values and the places of their marks stay
// in registers.
template <std::size_t n>
std::size_t MarkWordsSse2(const char* bytes, std::size_t count, const ByteMarks* wanted) {
  __m128i values[n];
  std::uint64_t* marks[n];
  for (std::size_t v = 0; v < n; ++v) {
    values[v] = _mm_set1_epi8(wanted[v].value);
    marks[v] = wanted[v].marks;
  }
  std::size_t i = 0;
  for (; i + kWordBits <= count; i += kWordBits) {
    __m128i blocks[4];
    for (int k = 0; k < 4; ++k) blocks[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i + 16 * k));
#pragma GCC unroll 4
    for (std::size_t v = 0; v < n; ++v) {
      std::uint64_t word = 0;
      for (int k = 0; k < 4; ++k) {
        const auto bits = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(blocks[k], values[v])));
        word |= static_cast<std::uint64_t>(bits) << (16 * k);
      }
      marks[v][i / kWordBits] = word;
    }
  }
  return i;
}

template <std::size_t n>
__attribute__((target("avx2"))) std::size_t MarkWordsAvx2(const char* bytes, std::size_t count,
                                                           const ByteMarks* wanted) {
  __m256i values[n];
  std::uint64_t* marks[n];
  for (std::size_t v = 0; v < n; ++v) {
    values[v] = _mm256_set1_epi8(wanted[v].value);
    marks[v] = wanted[v].marks;
  }
  std::size_t i = 0;
  for (; i + kWordBits <= count; i += kWordBits) {
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + i));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + i + 32));
#pragma GCC unroll 4
    for (std::size_t v = 0; v < n; ++v) {
      const auto lowBits = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, values[v])));
      const auto highBits = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, values[v])));
      marks[v][i / kWordBits] = lowBits | static_cast<std::uint64_t>(highBits) << 32;
    }
  }
  return i;
}

// The loop for the number of values at hand, of the kind the CPU can run.
std::size_t MarkWordsOfCpu(const char* bytes, std::size_t count, std::span<const ByteMarks> wanted) {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  const ByteMarks* values = wanted.data();
  switch (wanted.size()) {
    case 1: return avx2 ? MarkWordsAvx2<1>(bytes, count, values) : MarkWordsSse2<1>(bytes, count, values);
    case 2: return avx2 ? MarkWordsAvx2<2>(bytes, count, values) : MarkWordsSse2<2>(bytes, count, values);
    case 3: return avx2 ? MarkWordsAvx2<3>(bytes, count, values) : MarkWordsSse2<3>(bytes, count, values);
    default: return avx2 ? MarkWordsAvx2<4>(bytes, count, values) : MarkWordsSse2<4>(bytes, count, values);
  }
}
#else
std::size_t MarkWordsOfCpu(const char* bytes, std::size_t count, std::span<const ByteMarks> wanted) {
  return MarkWordsByBytes(bytes, count, wanted);
}
#endif

}  // namespace

void MarkBytes(const char* bytes, std::size_t count, std::span<const ByteMarks> wanted) {
  while (!wanted.empty()) {
    const std::span<const ByteMarks> values = wanted.first(std::min(wanted.size(), kMaxMarkedValues));
    wanted = wanted.subspan(values.size());
    const std::size_t i = MarkWordsOfCpu(bytes, count, values);
    if (i == count) continue;
    for (const ByteMarks& each : values) {
      each.marks[i / kWordBits] = MarkWordByBytes(bytes + i, count - i, each.value);
    }
  }
}

}  // namespace kormel::platform
