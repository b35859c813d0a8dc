#include "core/sql/scanner.h"

#include <algorithm>
#include <cstring>

#include "core/sql/rowrun.h"
#include "core/sql/stringbytes.h"
#include "core/sql/text.h"

namespace halvorix::sql {

Scanner::Scanner(input::ByteSource& source, const Lexicon& lexicon)
    : buffer_(source), lexicon_(lexicon) {
  classify();
}

void Scanner::setLexicon(const Lexicon& lexicon) {
  lexicon_ = lexicon;
  classify();
}

void Scanner::setBackslashEscapes(bool on) {
  lexicon_.backslashEscapes = on;
  classify();
}

void Scanner::setAnsiQuotes(bool on) {
  lexicon_.textQuotes = on ? "'" : "'\"";
  lexicon_.nameQuotes = on ? "`\"" : "`";
  classify();
}

void Scanner::setDelimiter(std::string_view delimiter) {
  if (delimiter.empty() || delimiter.size() >= input::LookAheadBuffer::maxByteLookAhead) return;
  delimiter_ = std::string(delimiter);
  classify();
}

void Scanner::classify() {
  for (int c = 0; c < 256; ++c) {
    CharClass k = c >= 0x80 ? CharClass::High : CharClass::Word;
    switch (c) {
      case ' ':
      case '\t':
      case '\n':
      case '\r':
        k = CharClass::Whitespace;
        break;
      case '#':
        if (lexicon_.hashComments) k = CharClass::Pound;
        break;
      case '-':
        k = CharClass::Minus;
        break;
      case '/':
        k = CharClass::Slash;
        break;
      default:
        break;
    }
    if (singleTokenType(static_cast<unsigned char>(c)) != TokenType::Word) k = CharClass::Single;
    baseClasses_[static_cast<std::size_t>(c)] = k;
  }
  for (char q : lexicon_.textQuotes)
    baseClasses_[static_cast<unsigned char>(q)] = CharClass::TextQuote;
  for (char q : lexicon_.nameQuotes)
    baseClasses_[static_cast<unsigned char>(q)] = CharClass::NameQuote;
  if (lexicon_.dollarQuotes) baseClasses_['$'] = CharClass::Dollar;
  classes_ = baseClasses_;
  plainDelimiter_ = delimiter_ == ";";
  if (!plainDelimiter_) classes_[static_cast<unsigned char>(delimiter_[0])] = CharClass::Delimiter;
  // rowRun's kernels know these rules only.
  rowRules_ = plainDelimiter_ && lexicon_.backslashEscapes && lexicon_.textQuotes == "'\"" &&
              lexicon_.nameQuotes == "`";
}

bool Scanner::nextBytesAre(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (buffer_.peekByte(i) != static_cast<unsigned char>(text[i])) return false;
  }
  return true;
}

bool Scanner::takeIfNext(std::string_view text, char follow) {
  const std::string_view avail = buffer_.available();
  if (avail.size() <= text.size() || avail[text.size()] != follow ||
      std::memcmp(avail.data(), text.data(), text.size()) != 0) {
    return false;
  }
  buffer_.consume(text.size() + 1);
  lineStart_ = false;
  return true;
}

bool Scanner::atDelimiter() { return !plainDelimiter_ && nextBytesAre(delimiter_); }

// «--» followed by a blank, tab, line feed or carriage return. A «--» at the very end is no
// comment. Where dashes need no blank after them (PostgreSQL), every «--».
bool Scanner::atLineComment() {
  return buffer_.peekByte(1) == '-' &&
         (!lexicon_.dashCommentsNeedBlank || isBlank(buffer_.peekByte(2)));
}

namespace {

// A byte that goes on a PostgreSQL identifier: a letter, a digit, «_», «$» or a byte of a
// multi-byte character. A «$» after one of them opens no dollar quote.
constexpr bool isIdentifierByte(unsigned char c) noexcept {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '$' || c >= 0x80;
}

// Whether the text appended last is the E (or e) of an escape string: a token of its own, so no
// identifier byte stands before it.
bool endsWithEscapeMark(const std::string& out) {
  const std::size_t n = out.size();
  if (n == 0 || (out[n - 1] != 'E' && out[n - 1] != 'e')) return false;
  return n == 1 || !isIdentifierByte(static_cast<unsigned char>(out[n - 2]));
}

}  // namespace

std::size_t Scanner::dollarQuoteOpener() {
  // «$», a tag of letters, digits and «_» that does not begin with a digit (or none), «$».
  for (std::size_t k = 1; k + 1 < input::LookAheadBuffer::maxByteLookAhead; ++k) {
    const int b = buffer_.peekByte(k);
    if (b == '$') return k + 1;
    const bool letter = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || b == '_' || b >= 0x80;
    if (!letter && !(k > 1 && b >= '0' && b <= '9')) return 0;
  }
  return 0;  // a tag longer than the look-ahead: none that a dump writes
}

// Appends «$tag$ … $tag$»; the input begins with the opener, `openerLength` bytes. Nothing inside
// is read: only the same «$tag$» closes it.
MaybeError Scanner::scanDollarQuoted(std::size_t openerLength, std::string& out) {
  char closing[input::LookAheadBuffer::maxByteLookAhead];
  for (std::size_t k = 0; k < openerLength; ++k) {
    closing[k] = static_cast<char>(buffer_.peekByte(k));
  }
  const std::string_view tag(closing, openerLength);
  out.append(tag);
  buffer_.consume(openerLength);
  lineStart_ = false;
  for (;;) {
    holdLittle(out);
    const std::string_view avail = buffer_.available();
    if (avail.empty()) {
      if (buffer_.error()) return buffer_.error();
      return Error(Errc::Truncated, "missing closing " + std::string(tag) + " quote");
    }
    const void* dollar = std::memchr(avail.data(), '$', avail.size());
    if (dollar == nullptr) {
      out.append(avail);
      buffer_.consume(avail.size());
      continue;
    }
    const auto n = static_cast<std::size_t>(static_cast<const char*>(dollar) - avail.data());
    out.append(avail.data(), n);
    buffer_.consume(n);
    // `avail` may move once the look-ahead reads on.
    if (nextBytesAre(tag)) {
      out.append(tag);
      buffer_.consume(tag.size());
      return std::nullopt;
    }
    out.push_back('$');
    buffer_.consume(1);
  }
}

// «/*», unless it opens a versioned comment («/*!», «/*M!») or an optimizer hint («/*+»).
bool Scanner::atBlockComment() {
  if (buffer_.peekByte(1) != '*') return false;
  const int c = buffer_.peekByte(2);
  return !lexicon_.executableComments ||
         !opensExecutableComment(c, c == 'M' ? buffer_.peekByte(3) : -1);
}

Scanner::CharClass Scanner::resolve(unsigned char c) {
  const CharClass k = classes_[c];
  if (k != CharClass::Delimiter || atDelimiter()) return k;
  return baseClasses_[c];  // not the delimiter after all: the byte keeps its ordinary meaning
}

bool Scanner::atByteOrderMark() { return nextBytesAre("\xEF\xBB\xBF"); }

// Drops a line comment: everything up to the next line feed. The line feed goes with it only
// when a blank (or nothing) stands before the comment; otherwise it stays and keeps the tokens
// around the comment apart: «x# c⏎AND» must not become «xAND», nor «'a. '-- c⏎'b'» one string
// with a quote inside.
void Scanner::skipLine(std::string& out) {
  // After «--» a line feed would make a comment of its own («5 ---- c⏎3» is 5 - -3; «5 --⏎3» is
  // 5): such a comment stays as it stands.
  if (std::string_view(out).ends_with("--")) {
    (void)scanRestOfLine(out);  // a failure of the source shows at the next read
    return;
  }
  // What stands before the comment: the end of `out`, or before a fresh token the byte scanned
  // last.
  const unsigned char before = out.empty() ? lastByte_ : static_cast<unsigned char>(out.back());
  const bool afterBlank =
      isBlank(before) ||
      (out.empty() ? lastByte_ == 0xBF : std::string_view(out).ends_with("\xEF\xBB\xBF"));
  const bool keepLineFeed = !afterBlank;
  for (;;) {
    const std::string_view avail = buffer_.available();
    if (avail.empty()) return;
    const void* nl = std::memchr(avail.data(), '\n', avail.size());
    if (nl != nullptr) {
      const auto n = static_cast<std::size_t>(static_cast<const char*>(nl) - avail.data());
      buffer_.consume(keepLineFeed ? n : n + 1);
      dropped_ += keepLineFeed ? n : n + 1;
      if (!keepLineFeed) lineStart_ = true;
      return;
    }
    buffer_.consume(avail.size());
    dropped_ += avail.size();
  }
}

void Scanner::lineComment(std::string& out) {
  if (keepComments_) {
    (void)scanRestOfLine(out);  // a failure of the source shows at the next read
  } else {
    skipLine(out);
  }
}

// Appends «/* ... */»; the input is known to begin with «/*». Without a closing «*/» the comment
// runs to the end of the input.
MaybeError Scanner::scanBlockComment(std::string& out) {
  if (lexicon_.nestedComments) return scanNestedBlockComment(out);
  out.append("/*");
  buffer_.consume(2);
  lineStart_ = false;
  bool star = false;  // the byte appended last was '*'
  for (;;) {
    holdLittle(out);
    const std::string_view avail = buffer_.available();
    if (avail.empty()) return buffer_.error();
    std::size_t i = 0;
    for (; i < avail.size(); ++i) {
      if (avail[i] == '/' && star) {
        out.append(avail.data(), i + 1);
        buffer_.consume(i + 1);
        return std::nullopt;
      }
      star = avail[i] == '*';
    }
    out.append(avail);
    buffer_.consume(avail.size());
  }
}

// The same where comments nest: every «/*» inside needs its own «*/».
MaybeError Scanner::scanNestedBlockComment(std::string& out) {
  out.append("/*");
  buffer_.consume(2);
  lineStart_ = false;
  std::size_t depth = 1;
  char before = 0;  // the byte appended last, unless it was taken by a «/*» or «*/»
  for (;;) {
    holdLittle(out);
    const std::string_view avail = buffer_.available();
    if (avail.empty()) return buffer_.error();
    for (std::size_t i = 0; i < avail.size(); ++i) {
      const char c = avail[i];
      if (before == '*' && c == '/') {
        before = 0;
        if (--depth == 0) {
          out.append(avail.data(), i + 1);
          buffer_.consume(i + 1);
          return std::nullopt;
        }
      } else if (before == '/' && c == '*') {
        before = 0;
        ++depth;
      } else {
        before = c;
      }
    }
    out.append(avail);
    buffer_.consume(avail.size());
  }
}

// A run of whitespace and comments.
MaybeError Scanner::scanWhitespace(std::string& out) {
  for (;;) {
    holdLittle(out);
    const std::string_view avail = buffer_.available();
    if (avail.empty()) return std::nullopt;
    std::size_t i = 0;
    while (i < avail.size() &&
           classAt(static_cast<unsigned char>(avail[i])) == CharClass::Whitespace)
      ++i;
    if (std::memchr(avail.data(), '\n', i) != nullptr) lineStart_ = true;
    out.append(avail.data(), i);
    buffer_.consume(i);
    if (i < avail.size()) {
      const auto c = static_cast<unsigned char>(avail[i]);
      // The first byte of another delimiter («/» of «//») keeps its own meaning where the
      // delimiter does not follow: «/*» still opens a comment.
      switch (resolve(c)) {
        case CharClass::Pound:
          lineComment(out);
          continue;
        case CharClass::Minus:
          if (atLineComment()) {
            lineComment(out);
            continue;
          }
          return std::nullopt;
        case CharClass::Slash:
          if (atBlockComment()) {
            if (auto err = scanBlockComment(out)) return err;
            continue;
          }
          return std::nullopt;
        case CharClass::High:
          if (c == 0xEF && atByteOrderMark()) {
            out.append("\xEF\xBB\xBF");
            buffer_.consume(3);
            lineStart_ = false;
            continue;
          }
          return std::nullopt;
        default:
          return std::nullopt;
      }
    }
  }
}

// A word: every byte up to whitespace, a single-character token, a quote, a comment or the
// delimiter.
void Scanner::scanIdentifierOrKeyword(std::string& out, std::size_t start, TokenType& type) {
  const std::uint64_t spillsAtStart = spills_;
  for (;;) {
    holdLittle(out);
    const std::string_view avail = buffer_.available();
    if (avail.empty()) break;
    std::size_t i = 0;
    CharClass k = CharClass::Word;
    while (i < avail.size()) {
      k = classAt(static_cast<unsigned char>(avail[i]));
      if (k != CharClass::Word && !(k == CharClass::High && avail[i] != '\xEF')) break;
      ++i;
    }
    out.append(avail.data(), i);
    buffer_.consume(i);
    if (i == avail.size()) continue;
    // `resolve` may refill the buffer and so move what `avail` shows: from here on only `c`.
    const auto c = static_cast<unsigned char>(avail[i]);
    bool wordGoesOn = false;
    const CharClass kind = resolve(c);
    switch (kind) {
      case CharClass::Word:
        out.push_back(static_cast<char>(c));
        buffer_.consume(1);
        wordGoesOn = true;
        break;
      case CharClass::Pound:
      case CharClass::Minus:
        if (kind == CharClass::Minus && !atLineComment()) {
          out.push_back('-');
          buffer_.consume(1);
          wordGoesOn = true;
        } else if (std::string_view(out).ends_with("--")) {
          // «--» and a line feed would make a comment of their own («5 ---- c⏎3» is 5 - -3): the
          // comment stays in the word as it stands.
          (void)scanRestOfLine(out);  // a failure of the source shows at the next read
          wordGoesOn = true;
        }
        break;
      case CharClass::Slash:
        if (!atBlockComment()) {
          out.push_back('/');
          buffer_.consume(1);
          wordGoesOn = true;
        }
        break;
      case CharClass::Dollar:
        // Inside an identifier «$» goes on with it; after another byte it may open a quote.
        if (isIdentifierByte(static_cast<unsigned char>(out.back()))) {
          out.push_back('$');
          buffer_.consume(1);
          wordGoesOn = true;
        }
        break;
      case CharClass::High:  // 0xEF, or the first byte of a delimiter that did not follow
        if (c != 0xEF || !atByteOrderMark()) {
          out.push_back(static_cast<char>(c));
          buffer_.consume(1);
          wordGoesOn = true;
        }
        break;
      default:
        break;
    }
    if (!wordGoesOn) break;
  }
  // A word that made its part move bytes out is far longer than any keyword.
  type =
      spills_ == spillsAtStart ? keywordType(std::string_view(out).substr(start)) : TokenType::Word;
}

// A quoted text, quotes included, where a backslash escapes the byte after it. Inside a quoted
// name it is an ordinary character (the server reads `dir\` as a name), and only a doubled quote
// stands for one, which reads as two quoted names in a row: see scanPlainQuoted.
// The input ended inside a quoted text: the read's failure, or a dump cut short.
static MaybeError endedInsideQuote(const input::LookAheadBuffer& buffer, char quote) {
  if (buffer.error()) return buffer.error();
  return Error(Errc::Truncated, std::string("missing closing ") + quote + " quote");
}

MaybeError Scanner::scanString(char quote, std::string& out) {
  out.push_back(quote);
  buffer_.consume(1);
  bool escaped = false;
  for (;;) {
    holdLittle(out);
    const std::string_view avail = buffer_.available();
    if (avail.empty()) return endedInsideQuote(buffer_, quote);
    const char* p = avail.data();
    const std::size_t n = avail.size();
    std::size_t i = 0;
    if (escaped) {
      i = 1;
      escaped = false;
    }
    for (;;) {
      i = skipPlainStringBytes(p, i, n, quote);
      if (i >= n) break;
      if (p[i] == quote) {
        out.append(p, i + 1);
        buffer_.consume(i + 1);
        return std::nullopt;
      }
      // A backslash: the byte after it is taken whatever it is.
      if (i + 1 >= n) {
        escaped = true;
        break;
      }
      i += 2;
    }
    out.append(p, n);
    buffer_.consume(n);
  }
}

MaybeError Scanner::scanPlainQuoted(char quote, std::string& out) {
  out.push_back(quote);
  buffer_.consume(1);
  for (;;) {
    holdLittle(out);
    const std::string_view avail = buffer_.available();
    if (avail.empty()) return endedInsideQuote(buffer_, quote);
    const void* q = std::memchr(avail.data(), quote, avail.size());
    if (q != nullptr) {
      const auto n = static_cast<std::size_t>(static_cast<const char*>(q) - avail.data()) + 1;
      out.append(avail.data(), n);
      buffer_.consume(n);
      return std::nullopt;
    }
    out.append(avail);
    buffer_.consume(avail.size());
  }
}

MaybeError Scanner::scanAppend(std::string& out, TokenType& type) {
  holdLittle(out);
  for (;;) {
    const std::string_view avail = buffer_.available();
    if (avail.empty()) {
      type = TokenType::Eof;
      return buffer_.error();
    }
    const auto c = static_cast<unsigned char>(avail[0]);
    tokenBeganLine_ = lineStart_;
    switch (resolve(c)) {
      case CharClass::Delimiter:
        lineStart_ = false;
        out.append(delimiter_);
        buffer_.consume(delimiter_.size());
        type = TokenType::Terminator;
        return std::nullopt;
      case CharClass::Whitespace:
        type = TokenType::Whitespace;
        return scanWhitespace(out);
      case CharClass::Single:
        out.push_back(static_cast<char>(c));
        buffer_.consume(1);
        lineStart_ = false;
        type = singleTokenType(c);
        // Under another delimiter «;» is an ordinary lexeme.
        if (type == TokenType::Terminator && !plainDelimiter_) type = TokenType::Word;
        return std::nullopt;
      case CharClass::TextQuote:
        lineStart_ = false;
        type = TokenType::String;
        return lexicon_.backslashEscapes || (lexicon_.escapeStrings && endsWithEscapeMark(out))
                   ? scanString(static_cast<char>(c), out)
                   : scanPlainQuoted(static_cast<char>(c), out);
      case CharClass::Dollar:
        if (const std::size_t opener = dollarQuoteOpener(); opener > 0) {
          type = TokenType::String;
          return scanDollarQuoted(opener, out);
        }
        break;
      case CharClass::NameQuote:
        lineStart_ = false;
        type = TokenType::Word;
        return scanPlainQuoted(static_cast<char>(c), out);
      case CharClass::Minus:
        if (!atLineComment()) break;
        [[fallthrough]];
      case CharClass::Pound:  // a line comment
        if (keepComments_) {
          type = TokenType::Whitespace;
          return scanWhitespace(out);
        }
        skipLine(out);
        continue;
      case CharClass::Slash:
        if (atBlockComment()) {
          type = TokenType::Whitespace;
          return scanWhitespace(out);
        }
        break;
      case CharClass::High:
        if (c == 0xEF && atByteOrderMark()) {
          type = TokenType::Whitespace;
          return scanWhitespace(out);
        }
        break;
      default:
        break;
    }
    // A word; its first byte belongs to it whatever its class («-», «/», a lone EF byte).
    lineStart_ = false;
    const std::size_t start = out.size();
    out.push_back(static_cast<char>(c));
    buffer_.consume(1);
    scanIdentifierOrKeyword(out, start, type);
    return std::nullopt;
  }
}

std::size_t Scanner::scanRowRun(std::string& out, std::int64_t& depth) {
  // Under another delimiter, SQLite's string rules or an sql_mode's, rows go through the token
  // rules.
  if (!rowRulesApply()) return 0;
  std::size_t total = 0;
  for (;;) {
    holdLittle(out);
    const std::string_view avail = buffer_.available();
    const RowRunEnd end = rowRun(avail.data(), avail.size(), depth);
    out.append(avail.data(), end.length);
    buffer_.consume(end.length);
    lineStart_ = false;
    total += end.length;
    if (end.stopped || avail.empty()) return total;
  }
}

MaybeError Scanner::scanRestOfLine(std::string& out) {
  for (;;) {
    holdLittle(out);
    const std::string_view avail = buffer_.available();
    if (avail.empty()) return buffer_.error();
    const void* nl = std::memchr(avail.data(), '\n', avail.size());
    const std::size_t n =
        nl == nullptr ? avail.size()
                      : static_cast<std::size_t>(static_cast<const char*>(nl) - avail.data()) + 1;
    out.append(avail.data(), n);
    buffer_.consume(n);
    if (nl != nullptr) {
      lineStart_ = true;
      return std::nullopt;
    }
    lineStart_ = false;
  }
}

bool Scanner::peekRestOfLine(std::string_view& line, std::size_t limit) {
  // What is read ahead first, then twice as far each time, up to `limit` bytes: however the input
  // came in pieces, the same line is seen.
  std::size_t want = 0;
  for (;;) {
    const std::string_view ahead = want == 0 ? buffer_.available() : buffer_.lookAhead(want);
    const std::string_view within = ahead.substr(0, limit);
    if (const void* nl = std::memchr(within.data(), '\n', within.size()); nl != nullptr) {
      const auto n = static_cast<std::size_t>(static_cast<const char*>(nl) - ahead.data());
      line = ahead.substr(0, n + 1);
      return true;
    }
    if (within.size() == limit) return false;
    if (want > 0 && ahead.size() < want) {  // the input ends within the line
      line = ahead;
      return true;
    }
    want = std::min(std::max(2 * ahead.size(), input::LookAheadBuffer::maxByteLookAhead), limit);
  }
}

std::pair<Token, MaybeError> Scanner::scan() {
  Token t;
  MaybeError err = scanAppend(t.literal, t.type);
  if (!t.literal.empty()) lastByte_ = static_cast<unsigned char>(t.literal.back());
  return {std::move(t), std::move(err)};
}

}  // namespace halvorix::sql
