#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace halvorix::sql {

// The index of the first quote or backslash in p[i, n), or n. Sixteen or eight bytes at a time: the
// bodies of quoted texts are the bulk of a dump (a byte at a time, the reading chain ran at a third
// of its speed).
inline __attribute__((always_inline)) std::size_t skipPlainStringBytes(const char* p, std::size_t i,
                                                                       std::size_t n, char quote) {
  constexpr std::uint64_t ones = 0x0101010101010101ull;
  constexpr std::uint64_t highs = 0x8080808080808080ull;
  const std::uint64_t q = ones * static_cast<unsigned char>(quote);
  const std::uint64_t b = ones * static_cast<unsigned char>('\\');
#if defined(__SSE2__)
  const __m128i vq = _mm_set1_epi8(quote);
  const __m128i vb = _mm_set1_epi8('\\');
  while (i + 16 <= n) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, vq), _mm_cmpeq_epi8(v, vb)));
    if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    i += 16;
  }
#endif
  while (i + 8 <= n) {
    std::uint64_t v;
    std::memcpy(&v, p + i, 8);
    const std::uint64_t x = v ^ q, y = v ^ b;
    if ((((x - ones) & ~x) | ((y - ones) & ~y)) & highs) break;
    i += 8;
  }
  while (i < n && p[i] != quote && p[i] != '\\') ++i;
  return i;
}

}  // namespace halvorix::sql
