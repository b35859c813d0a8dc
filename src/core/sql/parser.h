#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "core/sql/dialect.h"
#include "core/sql/querypart.h"
#include "core/sql/scanner.h"
#include "core/sql/sqlmode.h"
#include "errors/error.h"

namespace halvorix::sql {

// Groups the scanner's tokens into query parts: whole statements, and for a multi-row INSERT or
// REPLACE its head, each value row and the ON ... clause after the last row.
class Parser {
 public:
  explicit Parser(Scanner& s) : S(s) {}

  // The next part; QueryPartType::End once the input is exhausted. The only errors are the
  // scanner's; the part returned with one is incomplete.
  std::pair<QueryPart, MaybeError> parseNext();

  // The same, filling `part` (emptied first) so that its storage is reused.
  MaybeError parseNext(QueryPart& part);

  // Whether the input ended inside the VALUES list of an INSERT: after VALUES, after a row's «,»
  // or inside a row. Such a dump was cut short.
  bool endsInsideInsert() const noexcept { return endedInsideInsert; }

  // The dump's dialect, decided by its beginning at the first parseNext; a PostgreSQL dump is
  // refused there with postgreSqlDumpError. SQLite's string rules then apply; in the others, those
  // of the sql_mode that a SET statement sets (NO_BACKSLASH_ESCAPES, ANSI_QUOTES) from the
  // statement after it on.
  Dialect dialect() const noexcept { return dialect_; }
  // Lets the parser take what the read buffer holds whole in fewer parts:
  // - a one-row INSERT statement that begins with the head read last comes as one part of type
  //   QueryPartType::Statement, head and row together;
  // - such statements after it, with the same head, and the rows after a row that ends with «,»
  //   join that part as a run (QueryPart::RunEnds), each as it would have come alone.
  // Placed part by part of the run, they land where they would have landed apart; a sink whose
  // sizes depend on how its text comes in pieces (a compressing one) gets them apart.
  void setWholeRuns(bool on) noexcept { wholeRuns_ = on; }

  // Decides the dialect from outside, by a beginning the caller has read whole (the first read of
  // a pipe can be short); the parser then takes it instead of its own first read.
  void setDialect(Dialect d) noexcept {
    dialectDecided = true;
    dialect_ = d;
    lastHeadHeld = false;
    S.setBackslashEscapes(d != Dialect::SQLite);
  }

 private:
  // Appends the next token to `part`'s text and gives its type; `keep` adds it to the tokens.
  MaybeError scan(QueryPart& part, TokenType& type);
  void keep(QueryPart& part, TokenType type, std::size_t begin) { part.addToken(type, begin); }
  // Takes the token appended last back out of `part`; the next `scan` delivers it again.
  void unscan(QueryPart& part, TokenType type, std::size_t begin);
  MaybeError parseNextPart(QueryPart& part);
  // Whether no statement is under way: the next token begins a part of its own.
  bool betweenStatements() const noexcept {
    return !hasUnreadToken && !inInsert && !scanningValues && !inFinishingClause_;
  }
  bool reuseLastHead(QueryPart& part);
  void takeWholeRow(QueryPart& part);
  void takeStatementRun(QueryPart& part);
  void takeRowRun(QueryPart& part);
  MaybeError parseQueryPart(QueryPart& part, bool versionedOpener);
  // SQLite's reading of where a statement ends (sqlite3_complete): the state after the tokens so
  // far; inside CREATE TRIGGER a «;» ends the statement only after «; END».
  enum class SqliteState : std::uint8_t {
    Start,
    Normal,
    Explain,
    Create,
    Trigger,
    Semi,
    End,
  };
  SqliteState sqliteStep(SqliteState state, TokenType type, std::string_view literal) const;
  MaybeError parseClientCommand(QueryPart& part, QueryPartType type);
  // At the first word of a statement: takes the line as a command of the mysql client when the
  // client reads it as one. False, with nothing consumed, otherwise.
  // The word is the token of type `type` at `begin`, not yet kept.
  bool takeCommandLine(QueryPart& part, TokenType type, std::size_t begin, MaybeError& err);

  Scanner& S;
  bool hasUnreadToken = false;
  Token unreadToken;
  // Whether the token scanned last, and the token read ahead, began a line.
  bool tokenBeganLine_ = false;
  bool unreadBeganLine_ = false;

  bool inInsert = false;
  bool scanningValues = false;
  bool inFinishingClause_ = false;
  std::int64_t openBraces = 0;
  // Inside a VALUES list where a row must come: after VALUES, after a row's «,», inside a row.
  bool awaitingRow = false;
  bool endedInsideInsert = false;
  // A statement has begun and its terminator has not come: line comments are its own bytes.
  bool inStatement_ = false;
  bool dialectDecided = false;
  Dialect dialect_ = Dialect::MySQL;
  SqlModeFollower sqlMode_;

  // The INSERT head parsed last, when its text was its input's own bytes and «(» came after it:
  // a dump of one-row statements repeats it before every row, and the same bytes give the same
  // part, so they are compared instead of scanned token by token.
  QueryPart lastHead;
  bool lastHeadHeld = false;
  bool wholeRuns_ = false;
  static constexpr std::size_t maxHeldHead = 512;
  static_assert(maxHeldHead < heldTextLimit, "a held head is never moved out of memory");
};

std::unique_ptr<Parser> newParser(Scanner& s);

// The delimiter that a DELIMITER command sets, given the rest of its line after the word
// DELIMITER: the first word after the blanks.
std::string_view delimiterOfCommand(std::string_view rest);

}  // namespace halvorix::sql
