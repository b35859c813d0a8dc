#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <utility>

#include "core/sql/copyasinsert.h"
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
  Parser(Scanner& scanner, const DialectRules& dialect);
  Parser(Scanner& scanner, Dialect dialect) : Parser(scanner, rulesOf(dialect)) {}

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

  // The parts go to a tool that sends each file's text to the server as SQL, without the
  // dialect's client (a web tool, a query tool). Then:
  // - PostgreSQL's COPY data in its text format comes as a multi-row INSERT (CopyAsInsert): its
  //   head, and a row of type QueryPartType::Row for each line, ended by «,» or, the last, «;»;
  // - psql's commands come as SQL where SQL can say them (\encoding as «SET client_encoding»),
  //   are left out where they exist only for psql (\restrict, \unrestrict), and are an error
  //   of kind Errc::ToolCannotRun otherwise (\connect to another database);
  // - a large object's lo_open, lowrite and lo_close calls come as lo_put calls that name the
  //   object and the offset, and need no open descriptor;
  // - the mysql client's «source» is an error of kind Errc::ToolCannotRun.
  // The errors' messages follow the dump's name («shop.sql holds …»).
  void setWithoutClient(bool on) noexcept { withoutClient_ = on; }
  // The tool cuts a file into statements itself, at every «;» outside quotes, comments and
  // dollar quotes, and reads the client's DELIMITER lines (Adminer): a PostgreSQL statement that
  // holds a «;» psql reads as its own (a routine's BEGIN ATOMIC body, a rule's actions) comes
  // between «DELIMITER ;;» and «DELIMITER ;», ended by «;;».
  void setToolCutsStatements(bool on) noexcept { toolCutsStatements_ = on; }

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
  MaybeError parseOne(QueryPart& part);
  MaybeError parseNextPart(QueryPart& part);
  // After the head of an INSERT: reads its rows to the statement's end (or `maxRowsAhead` bytes)
  // into ahead_, and when they do not read as rows, makes `head` the whole statement.
  void readRowsAhead(QueryPart& head);
  MaybeError handOutAhead(QueryPart& part);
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
  // The size of the line «\.» when it comes next (with its line feed, or at the input's end);
  // 0 otherwise.
  std::size_t endOfDataNext();

  // Without the client (parser.cpp): COPY data as INSERT rows, psql's commands and large-object
  // calls as SQL.
  // After a COPY head: the INSERT head in its place; a COPY without rows is left out.
  MaybeError readCopyHeadAsInsert(QueryPart& part, CopyData data);
  // The next line of COPY data as a row of the INSERT, and the rows after it that the read buffer
  // holds whole as a run.
  MaybeError readCopyRow(QueryPart& part);
  // Appends the row of the next data line to `part`; false when none was appended: with
  // `bufferedOnly`, when the read buffer does not hold the line whole; otherwise at the input's end
  // (the part then holds what stood there) or on an error.
  bool appendCopyRow(QueryPart& part, bool bufferedOnly, MaybeError& err);
  // The next data line without its line ending, in the read buffer or copyLine_, and the bytes to
  // consume once it is used (0 when it came through copyLine_); false as for appendCopyRow.
  bool nextCopyLine(QueryPart& part, bool bufferedOnly, std::string_view& line,
                    std::size_t& consume, MaybeError& err);
  // After a line's row: takes the end-of-data line when it follows, and gives whether it did.
  bool endOfCopyRows();
  // A psql command line read into `part`, for a tool without psql.
  MaybeError psqlCommandWithoutClient(QueryPart& part);
  // A statement read into `part` that calls lo_open, lowrite or lo_close, for a tool without psql.
  MaybeError largeObjectCallWithoutClient(QueryPart& part);
  // Gives `part` the text `text` (after the blanks it began with), as one statement whose
  // tokens are its first word, the rest up to its «;», and the «;».
  static void replaceStatement(QueryPart& part, std::string_view text, TokenType firstType);
  // A statement read into `part` that holds a «;» of its own, for a tool that cuts statements.
  static void wrapInDelimiterLines(QueryPart& part);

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

  // Without the client: see setWithoutClient.
  bool withoutClient_ = false;
  bool toolCutsStatements_ = false;
  // The part just read is left out (a psql command that exists only for psql): the next is read.
  bool leftOut_ = false;
  // Whether '…' in the session takes backslash escapes (standard_conforming_strings off).
  bool backslashEscapes_ = false;
  // COPY data read as INSERT rows; no row of it written yet.
  bool copyRows_ = false;
  // The COPY's table and columns («public.t (a, b)»); of a COPY that names no columns, each line
  // comes as a statement of its own, since a table without columns takes no VALUES row.
  std::string copyTarget_;
  bool copyColumns_ = false;
  bool firstCopyRow_ = false;
  std::string copyLine_;  // a data line that the read buffer did not hold whole
  // The large object being written (lo_open … lo_close) and the bytes written of it.
  std::string largeObjectOid_;
  std::uint64_t largeObjectOffset_ = 0;

  // The parts of an INSERT's VALUES list read ahead of its head: ahead_[aheadNext_] up to
  // ahead_[aheadCount_] are still to be handed out, then aheadErr_ (the error the last of them
  // came with). The parts past aheadCount_ only keep their storage.
  std::deque<QueryPart> ahead_;
  std::size_t aheadCount_ = 0;
  std::size_t aheadNext_ = 0;
  MaybeError aheadErr_;
  // How far the rows of a statement are read ahead of its head, to see that they read as rows:
  // 1 MiB holds the INSERT statements that mysqldump and mariadb-dump write (their net buffer),
  // and a statement longer than it is handed out as it comes, its rows unchecked.
  static constexpr std::size_t maxRowsAhead = 1024 * 1024;
  // The longest line the parser looks at whole to tell a client command line from a statement
  // (the command's argument is a name or a path); a longer one begins a statement. Where the
  // reads of the input end has no say in it.
  static constexpr std::size_t maxCommandLine = 64 * 1024;
  static constexpr std::size_t maxHeldHead = 512;
  static_assert(maxHeldHead < heldTextLimit, "a held head is never moved out of memory");
};

// The delimiter that a DELIMITER command sets, given the rest of its line after the word
// DELIMITER: the first word after the blanks.
std::string_view delimiterOfCommand(std::string_view rest);

}  // namespace halvorix::sql
