#include "core/sql/rowrun.h"

#include <array>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/sql/stringbytes.h"

namespace halvorix::core {

namespace {

enum : std::uint8_t { plain, quote, open, close, minus, slash, stop };

constexpr std::array<std::uint8_t, 256> rowClasses = [] {
  std::array<std::uint8_t, 256> t{};
  for (unsigned char c : {'\'', '"'}) t[c] = quote;
  t['('] = open;
  t[')'] = close;
  t['-'] = minus;
  t['/'] = slash;
  for (int c : {int{';'}, int{'#'}, int{'`'}, 0xEF}) t[static_cast<std::size_t>(c)] = stop;
  return t;
}();

// Whether the «-» or «/» at p[i] ends the run: «--», «//» and «/*» may open comments, and the
// buffer's last byte cannot tell; a lone «-» or «/» is a plain byte.
inline bool dashStops(const char* p, std::size_t i, std::size_t n) noexcept {
  return i + 1 >= n || p[i + 1] == p[i] || (p[i] == '/' && p[i + 1] == '*');
}

// The run from p[i], a byte at a time; i is outside quotes.
rowRunEnd bytewiseRun(const char* p, std::size_t i, std::size_t n, std::int64_t& depth) noexcept {
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  for (;;) {
    while (i + 4 <= n && (rowClasses[u[i]] | rowClasses[u[i + 1]] | rowClasses[u[i + 2]] |
                          rowClasses[u[i + 3]]) == plain) {
      i += 4;
    }
    while (i < n && rowClasses[u[i]] == plain) ++i;
    if (i == n) return {n, false};
    const unsigned char c = u[i];
    switch (rowClasses[c]) {
      case quote: {
        std::size_t j = i + 1;
        for (;;) {
          j = skipPlainStringBytes(p, j, n, static_cast<char>(c));
          if (j >= n || p[j] == static_cast<char>(c)) break;
          j += 2;  // a backslash and the byte it escapes
        }
        if (j >= n) return {i, true};  // not whole in the buffer
        i = j + 1;
        break;
      }
      case open:
        ++depth;
        ++i;
        break;
      case close:
        if (depth <= 1) return {i, true};
        --depth;
        ++i;
        break;
      case minus:
      case slash:
        if (dashStops(p, i, n)) return {i, true};
        ++i;
        break;
      default:
        return {i, true};
    }
  }
}

#if defined(__SSE2__)

// Sixty-four bytes as bit masks, bit k for byte k.
struct blockBits {
  std::uint64_t single;     // «'»
  std::uint64_t dbl;        // «"»
  std::uint64_t backslash;  // «\»
  std::uint64_t special;    // «(», «)», «-», «/», «;», «#», grave accent, EF
};

inline std::uint64_t movemask(__m128i v, int shift) noexcept {
  return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(v))) << shift;
}

inline blockBits classify(const char* p) noexcept {
  const __m128i single = _mm_set1_epi8('\'');
  const __m128i dbl = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i one = _mm_set1_epi8(1);
  const __m128i two = _mm_set1_epi8(2);
  const __m128i parens = _mm_set1_epi8(')');  // «(» | 1 too
  const __m128i dashes = _mm_set1_epi8('/');  // «-» | 2 too
  const __m128i semicolon = _mm_set1_epi8(';');
  const __m128i pound = _mm_set1_epi8('#');
  const __m128i grave = _mm_set1_epi8('`');
  const __m128i ef = _mm_set1_epi8(static_cast<char>(0xEF));
  blockBits b{0, 0, 0, 0};
  __m128i bs[4];
  for (int k = 0; k < 4; ++k) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
    b.single |= movemask(_mm_cmpeq_epi8(v, single), 16 * k);
    b.dbl |= movemask(_mm_cmpeq_epi8(v, dbl), 16 * k);
    bs[k] = _mm_cmpeq_epi8(v, backslash);
    const __m128i structure = _mm_or_si128(_mm_cmpeq_epi8(_mm_or_si128(v, one), parens),
                                           _mm_cmpeq_epi8(_mm_or_si128(v, two), dashes));
    const __m128i stops =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, semicolon), _mm_cmpeq_epi8(v, pound)),
                     _mm_or_si128(_mm_cmpeq_epi8(v, grave), _mm_cmpeq_epi8(v, ef)));
    b.special |= movemask(_mm_or_si128(structure, stops), 16 * k);
  }
  // Backslashes are rare in rows: one test for the block.
  if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(bs[0], bs[1]), _mm_or_si128(bs[2], bs[3])))) {
    for (int k = 0; k < 4; ++k) b.backslash |= movemask(bs[k], 16 * k);
  }
  return b;
}

// The bytes that follow a backslash run of odd length (inside quotes: the escaped ones).
// `carry` says the block's first byte is escaped and becomes that for the next block.
inline std::uint64_t escapedBytes(std::uint64_t backslash, std::uint64_t& carry) noexcept {
  if (backslash == 0) {
    const std::uint64_t e = carry;
    carry = 0;
    return e;
  }
  constexpr std::uint64_t even = 0x5555555555555555ull;
  backslash &= ~carry;
  const std::uint64_t follows = (backslash << 1) | carry;
  // A run that starts on an odd bit, added to itself, carries out of its end; the sum leaves set
  // the bit past each run that starts on an even bit.
  const std::uint64_t oddStarts = backslash & ~even & ~follows;
  std::uint64_t evenRunEnds;
  carry = __builtin_add_overflow(oddStarts, backslash, &evenRunEnds) ? 1 : 0;
  return (even ^ (evenRunEnds << 1)) & follows;
}

// Bit k set when an odd number of bits 0..k are set.
inline std::uint64_t prefixXor(std::uint64_t x) noexcept {
  x ^= x << 1;
  x ^= x << 2;
  x ^= x << 4;
  x ^= x << 8;
  x ^= x << 16;
  x ^= x << 32;
  return x;
}

// Where a quoted text is open at the end of a block: its quote ('\'' or '"', 0 when none) and the
// buffer position of its opening quote.
struct quoteState {
  char quote = 0;
  std::size_t open = 0;
};

inline std::uint64_t bitsFrom(int k) noexcept { return k >= 64 ? 0 : ~0ull << k; }

// The bytes inside quoted texts, opening quotes included and closing ones not, of a block where
// both kinds of quote matter: one quote after the other. Updates `state` for the block's end.
std::uint64_t walkQuotes(std::uint64_t single, std::uint64_t dbl, std::size_t base,
                         quoteState& state) noexcept {
  std::uint64_t inside = 0;
  int from = 0;  // bits before it are resolved
  int start = 0;
  for (;;) {
    if (state.quote != 0) {
      const std::uint64_t closing = (state.quote == '\'' ? single : dbl) & bitsFrom(from);
      if (closing == 0) return inside | bitsFrom(start);
      const int c = __builtin_ctzll(closing);
      inside |= bitsFrom(start) & ~bitsFrom(c);
      state.quote = 0;
      from = c + 1;
    } else {
      const std::uint64_t opening = (single | dbl) & bitsFrom(from);
      if (opening == 0) return inside;
      const int o = __builtin_ctzll(opening);
      state.quote = (single >> o) & 1 ? '\'' : '"';
      state.open = base + static_cast<std::size_t>(o);
      start = o;
      from = o + 1;
    }
  }
}

#endif

}  // namespace

rowRunEnd rowRun(const char* p, std::size_t n, std::int64_t& depth) noexcept {
#if defined(__SSE2__)
  // Sixty-four bytes at a time: the quoted texts are found with bit operations, and only the bytes
  // outside them that may end the run or change the depth are looked at one by one (a byte at a
  // time, every quote and parenthesis cost a mispredicted branch).
  std::uint64_t carry = 0;
  quoteState state;
  alignas(16) char last[64];
  for (std::size_t base = 0; base < n; base += 64) {
    const char* block = p + base;
    std::uint64_t valid = ~0ull;
    if (n - base < 64) {
      // The buffer's last bytes, padded with plain ones.
      std::memcpy(last, block, n - base);
      std::memset(last + (n - base), 'a', 64 - (n - base));
      block = last;
      valid = (1ull << (n - base)) - 1;
    }
    const blockBits b = classify(block);
    const std::uint64_t escaped = escapedBytes(b.backslash, carry);
    const std::uint64_t single = b.single & ~escaped;
    const std::uint64_t dbl = b.dbl & ~escaped;
    const quoteState before = state;
    std::uint64_t inside;
    const std::uint64_t insideSingle = prefixXor(single) ^ (state.quote == '\'' ? ~0ull : 0);
    const std::uint64_t insideDbl = prefixXor(dbl) ^ (state.quote == '"' ? ~0ull : 0);
    if (state.quote != '"' && (dbl & ~insideSingle) == 0) {
      // Every «"» is inside a '…' text: only «'» opens and closes.
      inside = insideSingle;
      if (inside >> 63) {
        const std::uint64_t opening = single & inside;
        if (opening != 0)
          state.open = base + 63 - static_cast<std::size_t>(__builtin_clzll(opening));
        state.quote = '\'';
      } else {
        state.quote = 0;
      }
    } else if (state.quote != '\'' && (single & ~insideDbl) == 0) {
      inside = insideDbl;
      if (inside >> 63) {
        const std::uint64_t opening = dbl & inside;
        if (opening != 0)
          state.open = base + 63 - static_cast<std::size_t>(__builtin_clzll(opening));
        state.quote = '"';
      } else {
        state.quote = 0;
      }
    } else {
      inside = walkQuotes(single, dbl, base, state);
    }
    if ((b.backslash & ~inside & valid) != 0) {
      // A backslash outside quotes is an ordinary byte and escapes nothing, which the escapes
      // above took it to do: the bytes from the block's start or its open quote go one by one.
      return bytewiseRun(p, before.quote != 0 ? before.open : base, n, depth);
    }
    for (std::uint64_t m = b.special & ~inside & valid; m != 0; m &= m - 1) {
      const std::size_t i = base + static_cast<std::size_t>(__builtin_ctzll(m));
      const char c = p[i];
      if (c == ')') {
        if (depth <= 1) return {i, true};
        --depth;
      } else if (c == '(') {
        ++depth;
      } else if (c != '-' && c != '/') {
        return {i, true};
      } else if (dashStops(p, i, n)) {
        return {i, true};
      }
    }
  }
  if (state.quote != 0) return {state.open, true};
  return {n, false};
#else
  return bytewiseRun(p, 0, n, depth);
#endif
}

}  // namespace halvorix::core
