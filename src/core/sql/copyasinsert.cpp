#include "core/sql/copyasinsert.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/sql/text.h"

namespace halvorix::sql {

namespace {

// The bytes of a data line that a literal takes as they stand: all but the field delimiter, the
// backslash that begins COPY's escapes, and the quote that a literal doubles.
constexpr std::array<bool, 256> plainBytes = [] {
  std::array<bool, 256> plain{};
  for (std::size_t c = 0; c < plain.size(); ++c) plain[c] = c != '\t' && c != '\\' && c != '\'';
  return plain;
}();

constexpr int hexValue(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

constexpr bool isOctal(char c) noexcept { return c >= '0' && c <= '7'; }

}  // namespace

Result<std::string> CopyAsInsert::targetOf(const QueryPart& copy) {
  // COPY, the table and its columns, FROM, STDIN, and nothing after STDIN but the «;».
  std::size_t copyWord = copy.tokens.size();
  std::size_t from = copy.tokens.size();
  bool stdinSeen = false;
  bool options = false;
  std::int64_t depth = 0;
  for (std::size_t i = 0; i < copy.tokens.size(); ++i) {
    const TokenType t = copy.tokens[i].type;
    if (t == TokenType::Whitespace) continue;
    if (t == TokenType::Terminator) break;
    if (copyWord == copy.tokens.size()) {
      copyWord = i;
      continue;
    }
    if (stdinSeen) {
      options = true;
      break;
    }
    if (t == TokenType::OpenParen) ++depth;
    if (t == TokenType::CloseParen) --depth;
    if (t != TokenType::Word || depth != 0) continue;
    if (from == copy.tokens.size() && equalsIgnoringCase(copy.literal(i), "from")) {
      from = i;
    } else if (from < i && equalsIgnoringCase(copy.literal(i), "stdin")) {
      stdinSeen = true;
    }
  }
  const std::string_view text = copy.text();
  if (options || !stdinSeen) {
    std::string_view statement = trimBlanks(text.substr(0, text.find('\n')));
    return Error(Errc::ToolCannotRun,
                 "holds a COPY with options («" + std::string(statement) +
                     "») whose data only psql reads: dump it without them, or split it for psql");
  }
  const QueryPart::TokenSpan& c = copy.tokens[copyWord];
  const std::size_t targetBegin = c.begin + c.size;
  return std::string(trimBlanks(text.substr(targetBegin, copy.tokens[from].begin - targetBegin)));
}

namespace {

// What the byte after a backslash stands for in COPY's text format: the byte itself, or one of
// the escapes that read digits after it.
constexpr int hexEscape = -1;
constexpr int octalEscape = -2;
constexpr std::array<int, 256> escapeMeanings = [] {
  std::array<int, 256> meaning{};
  for (std::size_t c = 0; c < meaning.size(); ++c) meaning[c] = static_cast<int>(c);
  meaning['b'] = '\b';
  meaning['f'] = '\f';
  meaning['n'] = '\n';
  meaning['r'] = '\r';
  meaning['t'] = '\t';
  meaning['v'] = '\v';
  meaning['x'] = hexEscape;
  for (char c = '0'; c <= '7'; ++c) meaning[static_cast<unsigned char>(c)] = octalEscape;
  return meaning;
}();

// Writes the text field that begins at `p` as a quoted literal at `d`, and gives the end of what
// it wrote; `p` moves to the field's end (its delimiter or the line's end). Inlined into the
// line's loop, so that `p` and `d` stay in registers: taken through a reference by a call of its
// own, `p` was loaded and stored again around every write through `d`, which may alias it.
[[gnu::always_inline]] inline char* writeText(const char*& p, const char* end, const char* limit,
                                              char* d) {
  // A value that holds a backslash is written as E'…', which reads it the same way whatever
  // standard_conforming_strings says: a tool that sends a file as one query parses all of it
  // before the file's own SET of that setting runs.
  char* const quote = d;
  bool escapes = false;
  *d++ = '\'';
  for (;;) {
    // The plain bytes up to the next delimiter, backslash or quote, sixteen at a time; a special
    // byte found there is handled at once, without the byte-wise loop's test of it again (that
    // test, mispredicted at nearly every field, took a fifth of the conversion).
#if defined(__SSE2__)
    const __m128i tab = _mm_set1_epi8('\t');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i quoteByte = _mm_set1_epi8('\'');
    // Past the line's end only where the bytes after it may be read (`limit`), and what lies there
    // is not the field's: the line's end counts as a special byte.
    while (limit - p >= 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d), v);
      const __m128i special =
          _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, tab), _mm_cmpeq_epi8(v, backslash)),
                       _mm_cmpeq_epi8(v, quoteByte));
      auto mask = static_cast<unsigned>(_mm_movemask_epi8(special));
      if (end - p < 16) mask |= 1u << (end - p);
      if (mask != 0) {
        const auto k = static_cast<std::ptrdiff_t>(std::countr_zero(mask));
        p += k;
        d += k;
        goto special;
      }
      p += 16;
      d += 16;
    }
#endif
    while (p < end && plainBytes[static_cast<unsigned char>(*p)]) *d++ = *p++;
#if defined(__SSE2__)
  special:
#endif
    if (p == end || *p == '\t') break;
    if (*p == '\'') {
      d[0] = '\'';
      d[1] = '\'';
      d += 2;
      ++p;
      continue;
    }
    // A backslash: the escape after it. One that ends the line stands for itself.
    int byte = '\\';
    if (p + 1 == end) {
      ++p;
    } else {
      byte = escapeMeanings[static_cast<unsigned char>(p[1])];
      p += 2;
      if (byte == hexEscape) {
        byte = 'x';
        if (p < end && hexValue(*p) >= 0) {
          byte = hexValue(*p++);
          if (p < end && hexValue(*p) >= 0) byte = byte * 16 + hexValue(*p++);
        }
      } else if (byte == octalEscape) {
        byte = p[-1] - '0';
        for (int k = 0; k < 2 && p < end && isOctal(*p); ++k) byte = byte * 8 + (*p++ - '0');
        byte &= 0377;
      }
    }
    const char b = static_cast<char>(byte);
    if (b == '\\' && !escapes) {
      std::memmove(quote + 1, quote, static_cast<std::size_t>(d - quote));
      *quote = 'E';
      ++d;
      escapes = true;
    }
    d[0] = b;
    d[1] = b;
    d += 1 + static_cast<int>(b == '\'' || b == '\\');
  }
  *d++ = '\'';
  return d;
}

}  // namespace

void CopyAsInsert::appendRow(std::string_view line, std::string& out, std::size_t readable) {
  // Written through a pointer into room made first: a field's byte takes at most two (a quote or
  // a backslash doubled), a field at most four more («E'',» for the delimiter that ends it), and
  // the parentheses, so 4 bytes for each of the line's and six; and the sixteen bytes that a copy
  // of a block may store past what it keeps. By append calls, the conversion of a 1 GiB COPY dump
  // took 3.1 s, against 0.6 s for its plain split.
  const std::size_t n = line.size();
  const std::size_t start = out.size();
  out.resize(start + 4 * n + 24);
  char* d = out.data() + start;
  const char* p = line.data();
  const char* const end = p + n;
  const char* const limit = p + std::max(n, readable);
  *d++ = '(';
  for (;;) {
    if (end - p >= 2 && p[0] == '\\' && p[1] == 'N' && (end - p == 2 || p[2] == '\t')) {
      p += 2;
      std::memcpy(d, "NULL", 4);
      d += 4;
    } else {
      d = writeText(p, end, limit, d);
    }
    if (p == end) break;
    *d++ = ',';
    ++p;  // the delimiter
  }
  *d++ = ')';
  out.resize(static_cast<std::size_t>(d - out.data()));
}

}  // namespace halvorix::sql
