#include "core/sql/rowrun.h"

#include <array>
#include <cstring>
#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "core/sql/stringbytes.h"

namespace halvorix::sql {

namespace {

// Plain is 0, so that four classes OR-ed together tell whether all four bytes are plain.
enum class RowClass : std::uint8_t { Plain, Quote, Open, Close, Minus, Slash, Stop };

constexpr std::array<RowClass, 256> rowClasses = [] {
  std::array<RowClass, 256> t{};
  for (unsigned char c : {'\'', '"'}) t[c] = RowClass::Quote;
  t['('] = RowClass::Open;
  t[')'] = RowClass::Close;
  t['-'] = RowClass::Minus;
  t['/'] = RowClass::Slash;
  for (int c : {int{';'}, int{'#'}, int{'`'}, 0xEF})
    t[static_cast<std::size_t>(c)] = RowClass::Stop;
  return t;
}();

// The class of a byte as a number.
constexpr unsigned rowClassBits(unsigned char c) noexcept {
  return static_cast<unsigned>(rowClasses[c]);
}

// Whether the «-» or «/» at p[i] ends the run: «--», «//» and «/*» may open comments, and the
// buffer's last byte cannot tell; a lone «-» or «/» is a plain byte.
inline bool dashStops(const char* p, std::size_t i, std::size_t n) noexcept {
  return i + 1 >= n || p[i + 1] == p[i] || (p[i] == '/' && p[i + 1] == '*');
}

// The run from p[i], a byte at a time; i is outside quotes.
RowRunEnd bytewiseRun(const char* p, std::size_t i, std::size_t n, std::int64_t& depth) noexcept {
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  for (;;) {
    while (i + 4 <= n && (rowClassBits(u[i]) | rowClassBits(u[i + 1]) | rowClassBits(u[i + 2]) |
                          rowClassBits(u[i + 3])) == 0) {
      i += 4;
    }
    while (i < n && rowClasses[u[i]] == RowClass::Plain) ++i;
    if (i == n) return {n, false};
    const unsigned char c = u[i];
    switch (rowClasses[c]) {
      case RowClass::Quote: {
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
      case RowClass::Open:
        ++depth;
        ++i;
        break;
      case RowClass::Close:
        if (depth <= 1) return {i, true};
        --depth;
        ++i;
        break;
      case RowClass::Minus:
      case RowClass::Slash:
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
struct BlockBits {
  std::uint64_t single;     // «'»
  std::uint64_t dbl;        // «"»
  std::uint64_t backslash;  // «\»
  std::uint64_t special;    // «(», «)», «-», «/», «;», «#», grave accent, EF
};

inline std::uint64_t movemask(__m128i v, int shift) noexcept {
  return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(v))) << shift;
}

inline std::uint64_t bitsOf(const char* p, char c) noexcept {
  const __m128i x = _mm_set1_epi8(c);
  std::uint64_t bits = 0;
  for (int k = 0; k < 4; ++k) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
    bits |= movemask(_mm_cmpeq_epi8(v, x), 16 * k);
  }
  return bits;
}

// Bit k set when an odd number of bits 0..k are set.
inline std::uint64_t shiftedPrefixXor(std::uint64_t x) noexcept {
  x ^= x << 1;
  x ^= x << 2;
  x ^= x << 4;
  x ^= x << 8;
  x ^= x << 16;
  x ^= x << 32;
  return x;
}

// With 16-byte registers, one comparison for each byte value. «"» and «\» are rare in rows: the
// block is looked at again for them only when it holds any.
struct Sse2Bits {
  static std::uint64_t prefixXor(std::uint64_t x) noexcept { return shiftedPrefixXor(x); }
  static BlockBits of(const char* p) noexcept {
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
    BlockBits b{0, 0, 0, 0};
    __m128i dbls = _mm_setzero_si128(), backslashes = _mm_setzero_si128();
    for (int k = 0; k < 4; ++k) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
      b.single |= movemask(_mm_cmpeq_epi8(v, single), 16 * k);
      dbls = _mm_or_si128(dbls, _mm_cmpeq_epi8(v, dbl));
      backslashes = _mm_or_si128(backslashes, _mm_cmpeq_epi8(v, backslash));
      const __m128i structure = _mm_or_si128(_mm_cmpeq_epi8(_mm_or_si128(v, one), parens),
                                             _mm_cmpeq_epi8(_mm_or_si128(v, two), dashes));
      const __m128i stops =
          _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, semicolon), _mm_cmpeq_epi8(v, pound)),
                       _mm_or_si128(_mm_cmpeq_epi8(v, grave), _mm_cmpeq_epi8(v, ef)));
      b.special |= movemask(_mm_or_si128(structure, stops), 16 * k);
    }
    if (_mm_movemask_epi8(dbls) != 0) b.dbl = bitsOf(p, '"');
    if (_mm_movemask_epi8(backslashes) != 0) b.backslash = bitsOf(p, '\\');
    return b;
  }
  // Only the bytes a quoted text can end at: its quote and the backslash.
  static void quoteAndBackslash(const char* p, char quote, std::uint64_t& quotes,
                                std::uint64_t& backslashes) noexcept {
    const __m128i q = _mm_set1_epi8(quote);
    const __m128i backslash = _mm_set1_epi8('\\');
    quotes = 0;
    backslashes = 0;
    for (int k = 0; k < 4; ++k) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
      quotes |= movemask(_mm_cmpeq_epi8(v, q), 16 * k);
      backslashes |= movemask(_mm_cmpeq_epi8(v, backslash), 16 * k);
    }
  }
};

#if defined(__x86_64__)
#define HALVORIX_ROWRUN_AVX2 1

// With 32-byte registers, the classes of all bytes from two table look-ups, one by the low half of
// the byte and one by the high half: a byte is in a class when both give the class's bit. The
// bytes that may end the run get a bit for each high half they have.
struct Avx2Bits {
  static constexpr std::uint8_t special2 = 0x01;  // « # ( ) - / »
  static constexpr std::uint8_t special3 = 0x02;  // «;»
  static constexpr std::uint8_t special6 = 0x04;  // grave accent
  static constexpr std::uint8_t specialE = 0x08;  // EF
  static constexpr std::uint8_t backslashBit = 0x20;
  static constexpr std::uint8_t dblBit = 0x40;
  static constexpr std::uint8_t singleBit = 0x80;
  __attribute__((target("avx2,pclmul"))) static BlockBits of(const char* p) noexcept {
    const __m256i byLow = _mm256_broadcastsi128_si256(_mm_setr_epi8(
        special6, 0, dblBit, special2, 0, 0, 0, static_cast<char>(singleBit), special2, special2, 0,
        special3, backslashBit, special2, 0, static_cast<char>(special2 | specialE)));
    const __m256i byHigh = _mm256_broadcastsi128_si256(
        _mm_setr_epi8(0, 0, static_cast<char>(special2 | dblBit | singleBit), special3, 0,
                      backslashBit, special6, 0, 0, 0, 0, 0, 0, 0, specialE, 0));
    const __m256i low = _mm256_set1_epi8(0x0F);
    const __m256i specials = _mm256_set1_epi8(special2 | special3 | special6 | specialE);
    const __m256i zero = _mm256_setzero_si256();
    BlockBits b{0, 0, 0, 0};
    for (int k = 0; k < 2; ++k) {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * k));
      const __m256i classes = _mm256_and_si256(
          _mm256_shuffle_epi8(byLow, _mm256_and_si256(v, low)),
          _mm256_shuffle_epi8(byHigh, _mm256_and_si256(_mm256_srli_epi16(v, 4), low)));
      const int shift = 32 * k;
      b.single |= bits32(classes) << shift;
      b.dbl |= bits32(_mm256_slli_epi16(classes, 1)) << shift;
      b.backslash |= bits32(_mm256_slli_epi16(classes, 2)) << shift;
      const __m256i plain = _mm256_cmpeq_epi8(_mm256_and_si256(classes, specials), zero);
      b.special |= (bits32(plain) ^ 0xFFFFFFFFu) << shift;
    }
    return b;
  }
  // Bit k set when an odd number of bits 0..k are set: a carry-less product by all ones.
  __attribute__((target("avx2,pclmul"))) static std::uint64_t prefixXor(std::uint64_t x) noexcept {
    const __m128i product =
        _mm_clmulepi64_si128(_mm_set_epi64x(0, static_cast<long long>(x)), _mm_set1_epi8(-1), 0);
    return static_cast<std::uint64_t>(_mm_cvtsi128_si64(product));
  }
  __attribute__((target("avx2,pclmul"))) static void quoteAndBackslash(
      const char* p, char quote, std::uint64_t& quotes, std::uint64_t& backslashes) noexcept {
    const __m256i q = _mm256_set1_epi8(quote);
    const __m256i backslash = _mm256_set1_epi8('\\');
    const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    quotes = bits32(_mm256_cmpeq_epi8(lo, q)) | bits32(_mm256_cmpeq_epi8(hi, q)) << 32;
    backslashes =
        bits32(_mm256_cmpeq_epi8(lo, backslash)) | bits32(_mm256_cmpeq_epi8(hi, backslash)) << 32;
  }
  // The top bits of the 32 bytes.
  __attribute__((target("avx2,pclmul"))) static std::uint64_t bits32(__m256i v) noexcept {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(v));
  }
};
#endif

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

// The quoted text open at the end of a block: its quote ('\'' or '"', 0 when none) and the
// buffer position of its opening quote.
struct QuoteState {
  char quote;
  std::size_t open;
};

// The bytes inside quoted texts of a block, opening quotes included and closing ones not.
struct QuotedBytes {
  std::uint64_t inside;
  QuoteState after;
};

// With a block's unescaped quotes of one kind only (the other kind inside them, if any) and the
// text open at its start quoted with that kind or none.
template <class Bits>
__attribute__((always_inline)) inline QuotedBytes quotedOneKind(std::uint64_t quotes, char quote,
                                                                std::size_t base,
                                                                QuoteState before) noexcept {
  const std::uint64_t inside = Bits::prefixXor(quotes) ^ (before.quote == quote ? ~0ull : 0);
  if ((inside >> 63) == 0) return {inside, {0, 0}};
  const std::uint64_t opening = quotes & inside;
  if (opening == 0) return {inside, before};
  return {inside, {quote, base + 63 - static_cast<std::size_t>(__builtin_clzll(opening))}};
}

inline std::uint64_t bitsFrom(int k) noexcept { return k >= 64 ? 0 : ~0ull << k; }

// A block with both kinds of quote: one after the other.
template <class Bits>
QuotedBytes quotedBothKinds(std::uint64_t single, std::uint64_t dbl, std::size_t base,
                            QuoteState state) noexcept {
  const std::uint64_t insideSingle = Bits::prefixXor(single) ^ (state.quote == '\'' ? ~0ull : 0);
  if (state.quote != '"' && (dbl & ~insideSingle) == 0) {
    return quotedOneKind<Bits>(single, '\'', base, state);  // every «"» is inside a '…' text
  }
  const std::uint64_t insideDbl = Bits::prefixXor(dbl) ^ (state.quote == '"' ? ~0ull : 0);
  if (state.quote != '\'' && (single & ~insideDbl) == 0) {
    return quotedOneKind<Bits>(dbl, '"', base, state);
  }
  std::uint64_t inside = 0;
  int from = 0;  // bits before it are resolved
  int start = 0;
  for (;;) {
    if (state.quote != 0) {
      const std::uint64_t closing = (state.quote == '\'' ? single : dbl) & bitsFrom(from);
      if (closing == 0) return {inside | bitsFrom(start), state};
      const int c = __builtin_ctzll(closing);
      inside |= bitsFrom(start) & ~bitsFrom(c);
      state.quote = 0;
      from = c + 1;
    } else {
      const std::uint64_t opening = (single | dbl) & bitsFrom(from);
      if (opening == 0) return {inside, state};
      const int o = __builtin_ctzll(opening);
      state.quote = (single >> o) & 1 ? '\'' : '"';
      state.open = base + static_cast<std::size_t>(o);
      start = o;
      from = o + 1;
    }
  }
}

// Sixty-four bytes at a time: the quoted texts are found with bit operations, and only the bytes
// outside them that may end the run or change the depth are looked at one by one (a byte at a
// time, every quote and parenthesis cost a mispredicted branch).
template <class Bits>
__attribute__((always_inline)) inline RowRunEnd blockRun(const char* p, std::size_t n,
                                                         std::int64_t& depth) noexcept {
  std::uint64_t carry = 0;
  QuoteState state{0, 0};
  char last[64];
  for (std::size_t base = 0; base < n; base += 64) {
    const char* block = p + base;
    if (state.quote != 0 && n - base >= 64) {
      // Inside a quoted text, as in long strings most blocks are: when the block holds no
      // unescaped quote of its kind, it is all inside, and only the escape carry goes on.
      std::uint64_t quotes;
      std::uint64_t backslashes;
      Bits::quoteAndBackslash(block, state.quote, quotes, backslashes);
      std::uint64_t carryAfter = carry;
      if ((quotes & ~escapedBytes(backslashes, carryAfter)) == 0) {
        carry = carryAfter;
        continue;
      }
    }
    std::uint64_t valid = ~0ull;
    if (n - base < 64) {
      // The buffer's last bytes, padded with plain ones.
      std::memcpy(last, block, n - base);
      std::memset(last + (n - base), 'a', 64 - (n - base));
      block = last;
      valid = (1ull << (n - base)) - 1;
    }
    const BlockBits b = Bits::of(block);
    const std::uint64_t escaped = escapedBytes(b.backslash, carry);
    const std::uint64_t single = b.single & ~escaped;
    const std::uint64_t dbl = b.dbl & ~escaped;
    const QuotedBytes q = dbl == 0 && state.quote != '"'
                              ? quotedOneKind<Bits>(single, '\'', base, state)
                              : quotedBothKinds<Bits>(single, dbl, base, state);
    if ((b.backslash & ~q.inside & valid) != 0) {
      // A backslash outside quotes is an ordinary byte and escapes nothing, which the escapes
      // above took it to do: the bytes from the block's start or its open quote go one by one.
      return bytewiseRun(p, state.quote != 0 ? state.open : base, n, depth);
    }
    state = q.after;
    for (std::uint64_t m = b.special & ~q.inside & valid; m != 0; m &= m - 1) {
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
}

#if defined(HALVORIX_ROWRUN_AVX2)
// Set before main (false until then, which is never wrong). At a function's static, the check of
// its guard cost as many instructions as a short row's dispatch.
const bool haveAvx2 = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("pclmul");
}();

__attribute__((target("avx2,pclmul"))) RowRunEnd avx2Run(const char* p, std::size_t n,
                                                         std::int64_t& depth) noexcept {
  return blockRun<Avx2Bits>(p, n, depth);
}
#endif

#endif

}  // namespace

RowRunEnd rowRunPortable(const char* p, std::size_t n, std::int64_t& depth) noexcept {
#if defined(__SSE2__)
  return blockRun<Sse2Bits>(p, n, depth);
#else
  return bytewiseRun(p, 0, n, depth);
#endif
}

RowRunEnd rowRun(const char* p, std::size_t n, std::int64_t& depth) noexcept {
#if defined(HALVORIX_ROWRUN_AVX2)
  if (haveAvx2) return avx2Run(p, n, depth);
#endif
  return rowRunPortable(p, n, depth);
}

}  // namespace halvorix::sql
