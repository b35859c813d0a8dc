#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "core/input/lookaheadbuffer.h"
#include "core/sql/dialectrules.h"
#include "core/sql/querypart.h"
#include "core/sql/token.h"
#include "errors/error.h"

namespace halvorix::sql {

// Cuts the input into tokens by the rules of a dialect's Lexicon. Block comments («/* ... */», but
// not «/*!», «/*M!» or «/*+») are kept and count as whitespace. Line comments («# ...», «-- ...»)
// inside a statement are its bytes too: kept as they stand, through their line feed, as whitespace
// (a routine's body keeps its remarks). Between statements (see setKeepComments) they are dropped
// with their line feed, which stays when the comment follows a byte other than a blank. A word ends
// where a line comment begins. Every token's text is the input's own bytes.
class Scanner {
 public:
  explicit Scanner(input::ByteSource& source, const Lexicon& lexicon = mysqlLexicon);

  // Reads by `lexicon` from here on (the parser gives its dialect's when it is made).
  void setLexicon(const Lexicon& lexicon);

  // The next token; TokenType::Eof at the end of the input. The error is an unterminated quote, or
  // the failure of the byte source once the input read before it is used up; the token returned
  // with an error is not to be used.
  std::pair<Token, MaybeError> scan();

  // Like `scan`, but appends the token's text to `out` and gives only its type.
  MaybeError scanAppend(std::string& out, TokenType& type);

  // Appends a run of the inside of a value row that needs no token of its own: other bytes, whole
  // quoted texts and nested parentheses (counted in `depth`). Stops before anything the parser or
  // the comment rules must see: the parenthesis that closes the row, «;», a comment, a grave
  // accent, a byte-order mark, a quoted text that the buffer does not hold whole. Returns how many
  // bytes it appended.
  std::size_t scanRowRun(std::string& out, std::int64_t& depth);

  // Consumes the next byte and appends it to `out` when it is `c`, one of «(», «)», «,» and «;»,
  // which under the delimiter «;» are tokens of their own; false, with nothing consumed,
  // otherwise and under another delimiter. Where the parser knows which token most often comes
  // next (the end of a row), this saves it the token scan.
  bool takeSingle(std::string& out, char c) {
    if (!plainDelimiter_) return false;
    holdLittle(out);
    const std::string_view avail = buffer_.available();
    if (avail.empty() || avail[0] != c) return false;
    out.push_back(c);
    buffer_.consume(1);
    lineStart_ = false;
    return true;
  }

  // Appends the first `n` bytes of `bufferedInput()` to `out` and consumes them.
  void takeBuffered(std::size_t n, std::string& out) {
    out.append(buffer_.available().data(), n);
    buffer_.consume(n);
    lineStart_ = false;
  }

  // Consumes the first `n` bytes of `bufferedInput()`.
  void skipBuffered(std::size_t n) {
    buffer_.consume(n);
    lineStart_ = false;
  }

  // Appends the rest of the current line, through its line feed, to `out`, as it stands.
  MaybeError scanRestOfLine(std::string& out);
  // The rest of the current line, through its line feed (or the end of the input), without
  // consuming it; false when it is longer than `limit` bytes. The answer never depends on where
  // the reads of the input end: the look-ahead grows as far as the line needs.
  bool peekRestOfLine(std::string_view& line, std::size_t limit);
  // Whether the token scanned last began a line: only blanks stand between it and the line feed
  // before it (or the start of the input), dropped line comments included. A block comment before
  // it on its line counts as text, as it does for the mysql client's commands.
  bool tokenBeganLine() const noexcept { return tokenBeganLine_; }

  // Whether the input after the read position begins with `text` (at most 63 bytes).
  bool nextBytesAre(std::string_view text);
  // Consumes `text` and the byte `follow` after it when the input after the read position begins
  // with them and the read buffer holds them; false, with nothing consumed, otherwise.
  bool takeIfNext(std::string_view text, char follow);
  // Input bytes dropped so far: the line comments between statements. Where it does not change,
  // the text appended is the input's own bytes.
  std::uint64_t dropped() const noexcept { return dropped_; }

  // The statement delimiter in force; ";" unless a DELIMITER command changed it. With another
  // delimiter, that text is the TokenType::Terminator and a ";" is an ordinary lexeme.
  void setDelimiter(std::string_view delimiter);
  // Whether a backslash escapes the byte after it inside a quoted text, against the lexicon's
  // rule (sql_mode NO_BACKSLASH_ESCAPES).
  void setBackslashEscapes(bool on);
  // Whether what is scanned next lies inside a statement, where line comments are kept; the parser
  // says so once a statement's first token is read, and takes it back after its terminator.
  void setKeepComments(bool on) noexcept { keepComments_ = on; }
  // Whether "…" quotes a name, as grave accents do, without escapes (sql_mode ANSI_QUOTES).
  void setAnsiQuotes(bool on);
  // Whether value rows read by the rules of rowRun: backslash escapes, '…' and "…" as texts and
  // `…` as names, under the delimiter «;».
  bool rowRulesApply() const noexcept { return rowRules_; }
  // Tells the scanner the byte that stands before the text it appends to next, when that text
  // starts empty (the parser's new part after the last one's end).
  void setByteBefore(unsigned char c) noexcept { lastByte_ = c; }
  // The input read ahead and not yet scanned (at most one read buffer); empty at its end.
  std::string_view bufferedInput() { return buffer_.available(); }
  const std::string& delimiter() const noexcept { return delimiter_; }

  // The part whose text `out` is: a long token or statement lets it move its middle out of
  // memory (QueryPart::spill). The parser names it for every part it builds.
  void watch(QueryPart* part) noexcept { watched_ = part; }
  // Where the middle of such a part goes: a folder whose room the run counts anyway (the target);
  // empty: $TMPDIR, else /tmp.
  void setSpillFolder(std::string folder) { spillFolder_ = std::move(folder); }

 private:
  enum class CharClass : std::uint8_t {
    Word,
    Whitespace,
    Single,
    TextQuote,
    NameQuote,
    Pound,
    Minus,
    Slash,
    High,       // a byte of a multi-byte character; EF may begin U+FEFF, which is whitespace
    Delimiter,  // first byte of a delimiter other than ";"
    Dollar,     // «$» where dollar quotes open
  };

  // Builds the tables of byte classes from the lexicon and the delimiter.
  void classify();
  CharClass classAt(unsigned char c) const noexcept { return classes_[c]; }
  CharClass resolve(unsigned char c);
  bool atDelimiter();
  bool atLineComment();
  bool atBlockComment();
  bool atByteOrderMark();

  void skipLine(std::string& out);
  // A line comment: kept through its line feed inside a statement, dropped between statements.
  void lineComment(std::string& out);
  MaybeError scanBlockComment(std::string& out);
  MaybeError scanWhitespace(std::string& out);
  void scanIdentifierOrKeyword(std::string& out, std::size_t start, TokenType& type);
  MaybeError scanString(char quote, std::string& out);
  MaybeError scanPlainQuoted(char quote, std::string& out);
  // The length of the «$tag$» that the input begins with, or 0 when it opens no dollar quote.
  std::size_t dollarQuoteOpener();
  MaybeError scanDollarQuoted(std::size_t openerLength, std::string& out);
  MaybeError scanNestedBlockComment(std::string& out);

  input::LookAheadBuffer buffer_;
  Lexicon lexicon_;
  // The class of every byte by the lexicon when the delimiter is «;» (baseClasses_), and as the
  // delimiter in force marks its first byte (classes_).
  std::array<CharClass, 256> baseClasses_;
  std::array<CharClass, 256> classes_;
  std::string delimiter_ = ";";
  bool plainDelimiter_ = true;  // delimiter_ is «;»
  bool rowRules_ = true;        // see rowRulesApply
  bool keepComments_ = false;
  // The byte before what is scanned into an empty text: what stands before a line comment that
  // opens a token or a part. The start of the input counts as a blank.
  unsigned char lastByte_ = '\n';
  std::uint64_t dropped_ = 0;
  // Whether only blanks were read since the last line feed, or the start of the input.
  bool lineStart_ = true;
  bool tokenBeganLine_ = false;

  // Called before every token and wherever a token goes on into the next read buffer.
  void holdLittle(const std::string& out) {
    // A part has fewer tokens than bytes: below heldTokenLimit bytes there is nothing to do.
    if (out.size() >= heldTokenLimit && watched_ != nullptr && &out == &watched_->text() &&
        watched_->holdLittle(spillFolder_)) {
      ++spills_;
    }
  }
  QueryPart* watched_ = nullptr;
  std::string spillFolder_;
  std::uint64_t spills_ = 0;
};

}  // namespace halvorix::sql
