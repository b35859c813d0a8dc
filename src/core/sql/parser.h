#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "core/sql/dialect.h"
#include "core/sql/dialectrules.h"
#include "core/sql/psqlstatement.h"
#include "core/sql/querypart.h"
#include "core/sql/scanner.h"
#include "core/sql/sqlmode.h"
#include "errors/error.h"

namespace halvorix::sql {

// Groups the scanner's tokens into query parts: whole statements, and for a multi-row INSERT or
// REPLACE its head, each value row and the ON ... clause after the last row.
class Parser {
 public:
  // Reads what `scanner` scans as a dump of `dialect`, which `dialectOf` decides once by the
  // dump's beginning; the scanner reads by the dialect's lexicon from here on. In MySQL's, the
  // quote rules of the sql_mode that a SET statement sets (NO_BACKSLASH_ESCAPES, ANSI_QUOTES) hold
  // from the statement after it on; in PostgreSQL's, those of standard_conforming_strings.
  //
  // PostgreSQL's «COPY … FROM stdin;» comes as a head (QueryPartType::InsertHead: the statement
  // through the end of its line) and its data lines as rows (QueryPart::copy), the last with
  // the end-of-data line «\.»; a COPY without data lines, or with CSV or binary data, as one
  // statement with its data. psql's backslash commands are one line each.
  Parser(Scanner& scanner, Dialect dialect);

  // The next part; QueryPartType::End once the input is exhausted. The only errors are the
  // scanner's; the part returned with one is incomplete.
  std::pair<QueryPart, MaybeError> parseNext();

  // The same, filling `part` (emptied first) so that its storage is reused.
  MaybeError parseNext(QueryPart& part);

  // Whether the input ended inside the VALUES list of an INSERT: after VALUES, after a row's «,»
  // or inside a row. Such a dump was cut short.
  bool endsInsideInsert() const noexcept { return endedInsideInsert_; }
  // Whether the input ended inside the data of a COPY statement, before its line «\.».
  bool endsInsideCopy() const noexcept { return endedInsideCopy_; }

  // Lets the parser take what the read buffer holds whole in fewer parts:
  // - a one-row INSERT statement that begins with the head read last comes as one part of type
  //   QueryPartType::Statement, head and row together;
  // - such statements after it, with the same head, and the rows after a row that ends with «,»
  //   join that part as a run (QueryPart::RunEnds), each as it would have come alone; so do the
  //   lines of COPY data after a line.
  // Placed part by part of the run, they land where they would have landed apart; a sink whose
  // sizes depend on how its text comes in pieces (a compressing one) gets them apart.
  void setWholeRuns(bool on) noexcept { wholeRuns_ = on; }

 private:
  // Where the parser stands in the dump, between one token and the next.
  enum class Place : std::uint8_t {
    BetweenStatements,  // the next token begins a statement
    InStatement,        // a statement that is not cut into rows
    InsertHead,         // INSERT or REPLACE, before VALUES
    AwaitingRow,        // after VALUES or a row's «,» (a row must come), and in a row
    AfterRow,           // after a row's «)»: «,», «;», ON or a row alias says what follows
    FinishingClause,    // the ON … (or AS …) after the last row, to the statement's end
    CopyData,           // the lines of data after «COPY … FROM stdin;»
  };
  bool inInsert() const noexcept {
    return place_ == Place::InsertHead || place_ == Place::AwaitingRow || place_ == Place::AfterRow;
  }
  bool inValues() const noexcept {
    return place_ == Place::AwaitingRow || place_ == Place::AfterRow;
  }
  // Whether no statement is under way: the next token begins a part of its own.
  bool betweenStatements() const noexcept {
    return !held_.held && (place_ == Place::BetweenStatements || place_ == Place::InStatement);
  }

  // What the first token of a statement tells.
  struct Opening {
    bool versionedComment = false;  // «/*!40101 …»: a SET may follow in the comment
    bool select = false;            // a SELECT that may assign user variables
  };

  // The readers of a part, in the order they come (parser.cpp).
  MaybeError parseNextPart(QueryPart& part);
  MaybeError readFirstToken(QueryPart& part, TokenType& type, std::size_t& begin);
  bool readOpening(QueryPart& part, TokenType type, std::size_t begin, bool statementBegins,
                   Opening& opening, MaybeError& err);
  MaybeError parseQueryPart(QueryPart& part, bool versionedComment);
  MaybeError scanInStatement(QueryPart& part, TokenType& type, std::size_t& begin);
  bool endsInsertPart(QueryPart& part, TokenType type);
  void followSet(QueryPart& part);
  MaybeError readTrailer(QueryPart& part);
  void rememberHead(const QueryPart& part, std::uint64_t droppedBefore);

  // Client command lines (parser.cpp).
  // At the first word of a statement: takes the line as a command of the client when the client
  // reads it as one. False, with nothing consumed, otherwise. The word is the token of type
  // `type` at `begin`, not yet kept.
  bool takeCommandLine(QueryPart& part, TokenType type, std::size_t begin, MaybeError& err);
  MaybeError parseClientCommand(QueryPart& part, QueryPartType type);

  // PostgreSQL's COPY data (parser.cpp).
  // After the «;» of a COPY statement: the rest of its line, and what follows by `data`.
  MaybeError readCopyHead(QueryPart& part, CopyData data);
  // The next line of COPY data, and the end-of-data line when it follows.
  MaybeError readCopyLine(QueryPart& part);
  // Takes the line «\.» when it comes next (with its line feed, or at the input's end).
  bool takeEndOfData(QueryPart& part);

  // The batching fast paths (parserruns.cpp): head reuse, whole rows, statement and row runs.
  bool reuseLastHead(QueryPart& part);
  void takeWholeRow(QueryPart& part);
  void takeStatementRun(QueryPart& part);
  void takeRowRun(QueryPart& part);
  void takeCopyRun(QueryPart& part);

  // Appends the next token to `part`'s text and gives its type; `keep` adds it to the tokens.
  MaybeError scan(QueryPart& part, TokenType& type);
  void keep(QueryPart& part, TokenType type, std::size_t begin) { part.addToken(type, begin); }
  // Takes the token appended last back out of `part`; the next `scan` delivers it again.
  void unscan(QueryPart& part, TokenType type, std::size_t begin);

  // A token read one too far and handed back: the next scan delivers it again.
  struct HeldToken {
    bool held = false;
    TokenType type = TokenType::Eof;
    std::string literal;
    bool beganLine = false;  // see Scanner::tokenBeganLine
  };

  Scanner& scanner_;
  const DialectRules& rules_;
  Place place_ = Place::BetweenStatements;
  // A client command line stood inside an INSERT's rows: up to the statement's next token,
  // comments are dropped as between statements.
  bool afterCommandLine_ = false;
  HeldToken held_;
  // Whether the token scanned last began a line.
  bool tokenBeganLine_ = false;
  // Parentheses open in the VALUES list: 1 inside a row, more inside its nested ones.
  std::int64_t openBraces_ = 0;
  bool endedInsideInsert_ = false;
  bool endedInsideCopy_ = false;
  SqlModeFollower sqlMode_;

  // The INSERT head parsed last, when its text was its input's own bytes and «(» came after it:
  // a dump of one-row statements repeats it before every row, and the same bytes give the same
  // part, so they are compared instead of scanned token by token.
  QueryPart lastHead_;
  bool lastHeadHeld_ = false;
  bool wholeRuns_ = false;
  static constexpr std::size_t maxHeldHead = 512;
  static_assert(maxHeldHead < heldTextLimit, "a held head is never moved out of memory");
};

// The delimiter that a DELIMITER command sets, given the rest of its line after the word
// DELIMITER: the first word after the blanks.
std::string_view delimiterOfCommand(std::string_view rest);

}  // namespace halvorix::sql
