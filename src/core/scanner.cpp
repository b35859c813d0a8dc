/*
 * Cuts the bytes of an SQL dump into tokens: whitespace, words, quoted texts, single characters
 * and the query delimiter. scanAppend looks up the class of the next byte, lets a method for that
 * kind of token take the bytes, and appends their text to the caller's string. Line comments are
 * dropped, while block comments are kept as whitespace. The methods share the reader r, whose
 * views may end in the middle of a token, and the class table, which setDelimiter rebuilds
 * whenever the delimiter changes.
 */
#include "core/scanner.h"

#include <cstring>

namespace halvorix::core {

namespace {

using runereader::RuneReader;

constexpr bool isBlank(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

// The class of every byte when the delimiter is ";".
const std::array<scanner::charClass, 256> scanner::baseClasses = [] {
  std::array<charClass, 256> t{};
  for (int c = 0; c < 256; ++c) {
    // High bytes get a class of their own because 0xEF may begin a byte order mark; the others are
    // treated as parts of a word, so UTF-8 letters stay inside it.
    charClass k = c >= 0x80 ? classHigh : classWord;
    switch (c) {
      case ' ':
      case '\t':
      case '\n':
      case '\r':
        k = classWhitespace;
        break;
      case ';':
      case ',':
      case '(':
      case ')':
      case '*':
        k = classSingle;
        break;
      case '\'':
      case '"':
      case '`':
        k = classQuote;
        break;
      case '#':
        k = classPound;
        break;
      case '-':
        k = classMinus;
        break;
      case '/':
        k = classSlash;
        break;
      default:
        break;
    }
    t[static_cast<std::size_t>(c)] = k;
  }
  return t;
}();

namespace {}  // namespace

scanner::scanner(runereader::ByteSource& source) : r(source) { setDelimiter(";"); }

std::unique_ptr<scanner> newScanner(runereader::ByteSource& source) {
  return std::make_unique<scanner>(source);
}

void scanner::setDelimiter(std::string_view delimiter) {
  // A delimiter that is empty or too long for the reader's look-ahead is ignored, and the one set
  // before stays in force.
  if (delimiter.empty() || delimiter.size() >= RuneReader::maxByteLookAhead) return;
  delimiter_ = std::string(delimiter);
  classes_ = baseClasses;
  // Only the first byte is marked, so a hit in the table is just a candidate; resolve compares the
  // whole delimiter. «;» needs no mark, as it is already a classSingle byte.
  if (delimiter_ != ";") classes_[static_cast<unsigned char>(delimiter_[0])] = classDelimiter;
}

bool scanner::nextBytesAre(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The cast matters where char is signed: '\xEF' would otherwise compare as -17 and never equal
    // the byte value 239.
    if (r.PeekByte(i) != static_cast<unsigned char>(text[i])) return false;
  }
  return true;
}

bool scanner::atDelimiter() { return delimiter_ != ";" && nextBytesAre(delimiter_); }

// «--» followed by a blank, tab, line feed or carriage return. A «--» at the very end is no
// comment.
bool scanner::atLineComment() { return r.PeekByte(1) == '-' && isBlank(r.PeekByte(2)); }

// «/*», unless it opens a versioned comment («/*!», «/*M!») or an optimizer hint («/*+»).
bool scanner::atBlockComment() {
  // Looks from the second byte on; the callers have already seen the «/».
  if (r.PeekByte(1) != '*') return false;
  const int c = r.PeekByte(2);
  if (c == '!' || c == '+') return false;
  return !(c == 'M' && r.PeekByte(3) == '!');
}

// The class of the byte at the reader's position, with a possible delimiter settled. When the
// delimiter is «$$», the «$» in «a$b» is marked classDelimiter, but the bytes after it do not
// match, so it falls back to classWord and the word goes on. `c` must be the next unread byte,
// since atDelimiter peeks from there.
scanner::charClass scanner::resolve(unsigned char c) {
  const charClass k = classes_[c];
  if (k != classDelimiter || atDelimiter()) return k;
  return baseClasses[c];  // not the delimiter after all: the byte keeps its ordinary meaning
}

bool scanner::atByteOrderMark() { return nextBytesAre("\xEF\xBB\xBF"); }

// Drops everything through the next line feed.
void scanner::skipLine() {
  for (;;) {
    const std::string_view avail = r.Available();
    // Neither the end of the input nor a failed read is reported here; scanAppend asks r.Err()
    // when it next finds no bytes.
    if (avail.empty()) return;
    const void* nl = std::memchr(avail.data(), '\n', avail.size());
    if (nl != nullptr) {
      r.Consume(static_cast<std::size_t>(static_cast<const char*>(nl) - avail.data()) + 1);
      return;
    }
    r.Consume(avail.size());
  }
}

// Appends «/* ... */»; the input is known to begin with «/*». Without a closing «*/» the comment
// runs to the end of the input.
MaybeError scanner::scanBlockComment(std::string& out) {
  out.append("/*");
  r.Consume(2);
  bool star = false;  // the byte appended last was '*'
  for (;;) {
    const std::string_view avail = r.Available();
    if (avail.empty()) return r.Err();
    std::size_t i = 0;
    for (; i < avail.size(); ++i) {
      if (avail[i] == '/' && star) {
        out.append(avail.data(), i + 1);
        r.Consume(i + 1);
        return std::nullopt;
      }
      star = avail[i] == '*';
    }
    out.append(avail);
    r.Consume(avail.size());
  }
}

// A run of whitespace and block comments; line comments inside it are dropped.
MaybeError scanner::scanWhitespace(std::string& out) {
  for (;;) {
    const std::string_view avail = r.Available();
    // What was gathered so far is returned as a token of its own, without asking r.Err(); that is
    // left to scanAppend.
    if (avail.empty()) return std::nullopt;
    std::size_t i = 0;
    while (i < avail.size() && classAt(static_cast<unsigned char>(avail[i])) == classWhitespace)
      ++i;
    // Here i is 0 when scanAppend came for a block comment or a byte order mark, with no
    // whitespace before it.
    out.append(avail.data(), i);
    r.Consume(i);
    if (i < avail.size()) {
      const auto c = static_cast<unsigned char>(avail[i]);
      switch (classAt(c)) {
        case classPound:
          skipLine();
          continue;
        case classMinus:
          if (atLineComment()) {
            skipLine();
            continue;
          }
          return std::nullopt;
        case classSlash:
          if (atBlockComment()) {
            if (auto err = scanBlockComment(out)) return err;
            continue;
          }
          return std::nullopt;
        case classHigh:
          if (c == 0xEF && atByteOrderMark()) {
            out.append("\xEF\xBB\xBF");
            r.Consume(3);
            continue;
          }
          return std::nullopt;
        default:
          return std::nullopt;
      }
    }
  }
}

// A word: every byte up to whitespace, a single-character token, a quote or the delimiter. Line
// comments inside it are dropped and the word goes on after them.
void scanner::scanIdentifierOrKeyword(std::string& out, std::size_t start, tokenType& type) {
  for (;;) {
    const std::string_view avail = r.Available();
    if (avail.empty()) break;
    std::size_t i = 0;
    charClass k = classWord;
    while (i < avail.size()) {
      k = classAt(static_cast<unsigned char>(avail[i]));
      // The quick path for plain word bytes. 0xEF leaves it, because only a look at the next two
      // bytes tells a byte order mark from a letter.
      if (k != classWord && !(k == classHigh && avail[i] != '\xEF')) break;
      ++i;
    }
    out.append(avail.data(), i);
    r.Consume(i);
    // The view ran out, not the word: it may go on in the next one.
    if (i == avail.size()) continue;
    bool wordGoesOn = false;
    switch (resolve(static_cast<unsigned char>(avail[i]))) {
      case classQuote:  // a grave accent inside a word is part of it
        if (avail[i] != '`') break;
        [[fallthrough]];
      // Reached for the first byte of a delimiter that did not match in full; plain word bytes
      // were taken by the loop above.
      case classWord:
        out.push_back(avail[i]);
        r.Consume(1);
        wordGoesOn = true;
        break;
      case classPound:
        skipLine();
        wordGoesOn = true;
        break;
      case classMinus:
        if (atLineComment()) {
          skipLine();
        } else {
          out.push_back('-');
          r.Consume(1);
        }
        wordGoesOn = true;
        break;
      case classSlash:
        if (!atBlockComment()) {
          out.push_back('/');
          r.Consume(1);
          wordGoesOn = true;
        }
        break;
      case classHigh:  // 0xEF
        if (!atByteOrderMark()) {
          out.push_back('\xEF');
          r.Consume(1);
          wordGoesOn = true;
        }
        break;
      default:
        break;
    }
    if (!wordGoesOn) break;
  }
  // `out` may hold earlier tokens, so only the text from `start` is looked up as a keyword. With
  // «SELECT » already there, start is 7 and the lookup sees just the new word.
  type = keywordType(std::string_view(out).substr(start));
}

// A quoted text, quotes included. A backslash escapes the byte after it.
MaybeError scanner::scanString(char quote, std::string& out) {
  out.push_back(quote);
  r.Consume(1);
  bool escaped = false;
  for (;;) {
    const std::string_view avail = r.Available();
    if (avail.empty()) {
      // A failed read comes before the missing quote, which would only be its consequence.
      if (r.Err()) return r.Err();
      return Error(std::string("missing closing ") + quote + " quote");
    }
    const char* p = avail.data();
    const std::size_t n = avail.size();
    std::size_t i = 0;
    // The last view ended in a backslash, so the first byte of this one is skipped unexamined,
    // even if it is a quote.
    if (escaped) {
      i = 1;
      escaped = false;
    }
    for (; i < n; ++i) {
      const char c = p[i];
      if (c == quote) {
        out.append(p, i + 1);
        r.Consume(i + 1);
        return std::nullopt;
      }
      if (c == '\\') {
        // Steps onto the escaped byte, and the loop then steps past it. If the view ends first,
        // the flag carries the escape over to the next view.
        if (++i == n) {
          escaped = true;
          break;
        }
      }
    }
    out.append(p, n);
    r.Consume(n);
  }
}

// Appends one token to `out` and sets its type; text already in `out` is kept, so a caller can
// collect many tokens in one string. At the end of the input the type is tokenTypeEOF, also when a
// read failed, so the returned error must be checked as well.
MaybeError scanner::scanAppend(std::string& out, tokenType& type) {
  for (;;) {
    const std::string_view avail = r.Available();
    if (avail.empty()) {
      type = tokenTypeEOF;
      return r.Err();
    }
    const auto c = static_cast<unsigned char>(avail[0]);
    switch (resolve(c)) {
      case classDelimiter:
        out.append(delimiter_);
        r.Consume(delimiter_.size());
        type = tokenTypeQueryTerminator;
        return std::nullopt;
      case classWhitespace:
        type = tokenTypeWhitespace;
        return scanWhitespace(out);
      case classSingle: {
        out.push_back(static_cast<char>(c));
        r.Consume(1);
        type = singleTokens().at(c).Type;
        // Under another delimiter «;» is ordinary text: in «BEGIN a; END$$» with «$$» set, only
        // the «$$» ends the query.
        if (type == tokenTypeQueryTerminator && delimiter_ != ";") type = tokenTypeLexeme;
        return std::nullopt;
      }
      case classQuote:
        type = c == '`' ? tokenTypeLexeme : tokenTypeString;
        return scanString(static_cast<char>(c), out);
      case classPound:
        skipLine();
        // A dropped comment makes no token of its own; the loop goes on to the first token after
        // it.
        continue;
      case classMinus:
        if (atLineComment()) {
          skipLine();
          continue;
        }
        break;
      case classSlash:
        if (atBlockComment()) {
          type = tokenTypeWhitespace;
          return scanWhitespace(out);
        }
        break;
      case classHigh:
        if (c == 0xEF && atByteOrderMark()) {
          type = tokenTypeWhitespace;
          return scanWhitespace(out);
        }
        break;
      default:
        break;
    }
    // A word; its first byte belongs to it whatever its class («-», «/», a lone EF byte).
    const std::size_t start = out.size();
    out.push_back(static_cast<char>(c));
    r.Consume(1);
    scanIdentifierOrKeyword(out, start, type);
    return std::nullopt;
  }
}

// Appends the raw bytes through the next line feed, that one included, with no regard to quotes,
// comments or the delimiter. A last line without a line feed is taken to the end of the input.
MaybeError scanner::scanRestOfLine(std::string& out) {
  for (;;) {
    const std::string_view avail = r.Available();
    if (avail.empty()) return r.Err();
    const void* nl = std::memchr(avail.data(), '\n', avail.size());
    const std::size_t n =
        nl == nullptr ? avail.size()
                      : static_cast<std::size_t>(static_cast<const char*>(nl) - avail.data()) + 1;
    out.append(avail.data(), n);
    r.Consume(n);
    if (nl != nullptr) return std::nullopt;
  }
}

// Gives each token a string of its own, where scanAppend adds to the caller's.
std::pair<token, MaybeError> scanner::scan() {
  token t;
  MaybeError err = scanAppend(t.Literal, t.Type);
  return {std::move(t), std::move(err)};
}

}  // namespace halvorix::core
