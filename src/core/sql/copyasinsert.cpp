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

void CopyAsInsert::appendRow(std::string_view line, std::string& out, std::size_t readable) {
  // Written through a pointer into room made first: at most two bytes for each of the line's
  // (a quote or a backslash doubled), five for each field («E'',» or «NULL,»), the parentheses, and
  // the sixteen bytes that a copy of a block may store past what it keeps. By append calls, the
  // conversion of a 1 GiB COPY dump took 3.1 s, against 0.6 s for its plain split.
  const std::size_t n = line.size();
  const std::size_t start = out.size();
  out.resize(start + 7 * n + 24);
  char* d = out.data() + start;
  const char* p = line.data();
  const char* const end = p + n;
  const char* const limit = p + std::max(n, readable);
  *d++ = '(';
  for (;;) {
    d = writeField(p, end, limit, d);
    if (p == end) break;
    *d++ = ',';
    ++p;  // the delimiter
  }
  *d++ = ')';
  out.resize(static_cast<std::size_t>(d - out.data()));
}

char* CopyAsInsert::writeField(const char*& p, const char* end, const char* limit, char* d) {
  if (end - p >= 2 && p[0] == '\\' && p[1] == 'N' && (end - p == 2 || p[2] == '\t')) {
    p += 2;
    std::memcpy(d, "NULL", 4);
    return d + 4;
  }
  // A value that holds a backslash is written as E'…', which reads it the same way whatever
  // standard_conforming_strings says: a tool that sends a file as one query parses all of it
  // before the file's own SET of that setting runs.
  char* const quote = d;
  bool escapes = false;
  auto put = [&](char b) {
    if (b == '\\' && !escapes) {
      std::memmove(quote + 1, quote, static_cast<std::size_t>(d - quote));
      *quote = 'E';
      ++d;
      escapes = true;
    }
    if (b == '\'' || b == '\\') *d++ = b;
    *d++ = b;
  };
  *d++ = '\'';
  for (;;) {
    // The plain bytes up to the next delimiter, backslash or quote, sixteen at a time.
#if defined(__SSE2__)
    const __m128i tab = _mm_set1_epi8('\t');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i quoteByte = _mm_set1_epi8('\'');
    // Past the line's end only where the bytes after it may be read (`limit`), and what lies there
    // is not the field's.
    while (p < end && limit - p >= 16) {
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
        break;
      }
      p += 16;
      d += 16;
    }
#endif
    while (p < end && plainBytes[static_cast<unsigned char>(*p)]) *d++ = *p++;
    if (p == end || *p == '\t') break;
    if (*p == '\'') {
      *d++ = '\'';
      *d++ = '\'';
      ++p;
      continue;
    }
    // A backslash: the escape after it. One that ends the line stands for itself.
    if (p + 1 == end) {
      put('\\');
      ++p;
      break;
    }
    const char e = p[1];
    p += 2;
    switch (e) {
      case 'b':
        put('\b');
        break;
      case 'f':
        put('\f');
        break;
      case 'n':
        put('\n');
        break;
      case 'r':
        put('\r');
        break;
      case 't':
        put('\t');
        break;
      case 'v':
        put('\v');
        break;
      case 'x':
        if (p < end && hexValue(*p) >= 0) {
          int v = hexValue(*p++);
          if (p < end && hexValue(*p) >= 0) v = v * 16 + hexValue(*p++);
          put(static_cast<char>(v));
        } else {
          put('x');
        }
        break;
      default:
        if (isOctal(e)) {
          int v = e - '0';
          for (int k = 0; k < 2 && p < end && isOctal(*p); ++k) v = v * 8 + (*p++ - '0');
          put(static_cast<char>(v & 0377));
        } else {
          put(e);
        }
        break;
    }
  }
  *d++ = '\'';
  return d;
}

}  // namespace halvorix::sql
