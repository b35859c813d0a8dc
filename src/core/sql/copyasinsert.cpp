#include "core/sql/copyasinsert.h"

#include <array>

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

void CopyAsInsert::appendRow(std::string_view line, std::string& out) {
  out += '(';
  for (std::size_t i = 0;;) {
    i = appendField(line, i, out);
    if (i >= line.size()) break;
    out += ',';
    ++i;  // the delimiter
  }
  out += ')';
}

std::size_t CopyAsInsert::appendField(std::string_view line, std::size_t i, std::string& out) {
  const std::size_t n = line.size();
  if (line.substr(i, 2) == "\\N" && (i + 2 == n || line[i + 2] == '\t')) {
    out += "NULL";
    return i + 2;
  }
  // A value that holds a backslash is written as E'…', which reads it the same way whatever
  // standard_conforming_strings says: a tool that sends a file as one query parses all of it
  // before the file's own SET of that setting runs.
  const std::size_t quote = out.size();
  bool escapes = false;
  auto put = [&](char b) {
    if (b == '\\' && !escapes) {
      out.insert(quote, 1, 'E');
      escapes = true;
    }
    if (b == '\'' || b == '\\') out += b;
    out += b;
  };
  out += '\'';
  while (i < n) {
    std::size_t j = i;
    while (j < n && plainBytes[static_cast<unsigned char>(line[j])]) ++j;
    out.append(line, i, j - i);
    i = j;
    if (i == n || line[i] == '\t') break;
    if (line[i] == '\'') {
      out += "''";
      ++i;
      continue;
    }
    // A backslash: the escape after it. One that ends the line stands for itself.
    if (i + 1 == n) {
      put('\\');
      ++i;
      break;
    }
    const char e = line[i + 1];
    i += 2;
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
        if (i < n && hexValue(line[i]) >= 0) {
          int v = hexValue(line[i++]);
          if (i < n && hexValue(line[i]) >= 0) v = v * 16 + hexValue(line[i++]);
          put(static_cast<char>(v));
        } else {
          put('x');
        }
        break;
      default:
        if (isOctal(e)) {
          int v = e - '0';
          for (int k = 0; k < 2 && i < n && isOctal(line[i]); ++k) v = v * 8 + (line[i++] - '0');
          put(static_cast<char>(v & 0377));
        } else {
          put(e);
        }
        break;
    }
  }
  out += '\'';
  return i;
}

}  // namespace halvorix::sql
