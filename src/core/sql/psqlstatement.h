#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/sql/querypart.h"
#include "core/sql/token.h"

namespace halvorix::sql {

// What psql reads of a statement to know where it ends: a «;» ends it only outside parentheses
// and outside the BEGIN … END body of a CREATE [OR REPLACE] FUNCTION or PROCEDURE (BEGIN ATOMIC),
// where a CASE … END counts as well. Fed with the statement's tokens in order.
class PsqlStatementDepth {
 public:
  void take(TokenType type, std::string_view literal);
  // Whether a «;» here is part of the statement.
  bool holdsTerminator() const noexcept { return parens_ > 0 || begins_ > 0; }

 private:
  std::int64_t parens_ = 0;
  std::int64_t begins_ = 0;
  // The initials of the first identifiers when they are CREATE, OR, REPLACE, FUNCTION or
  // PROCEDURE; 0 for another word.
  char initials_[4] = {};
  std::size_t identifiers_ = 0;
};

// Whether a word of a statement is a psql command that sends the statement to the server and so
// ends it, with its arguments to the end of the line: «\g», «\gx», «\gset», «\gexec», «\gdesc»,
// «\crosstabview», «\watch».
bool endsPsqlStatement(std::string_view word);

// Of a psql command line «\set NAME VALUE» or «\unset NAME»: the variable's name; empty for
// another line (and for «\set» alone, which lists the variables).
struct PsqlVariableCommand {
  std::string_view name;
  bool unset = false;
};
PsqlVariableCommand psqlVariableCommandOf(std::string_view line);

// Of a statement that «\gset» ends: the variables it sets, as «:answer, :total» (the names after
// AS outside parentheses, with the prefix \gset gives); empty when it does not end with \gset.
std::string gsetVariablesOf(const QueryPart& part);

// How the data of a COPY statement follows it in the dump.
enum class CopyData : std::uint8_t {
  None,   // no COPY … FROM stdin
  Lines,  // text format: one row per line, up to a line «\.»
  Block,  // CSV or binary: a row may run over several lines, so the data is taken whole
};
CopyData copyDataOf(const QueryPart& part);

// The setting that a SET, RESET or «SELECT pg_catalog.set_config('name', …)» sets, in lower case
// («search_path», «session authorization», «all» for RESET ALL); empty for another statement. A
// later statement on the same setting replaces it whole.
std::string settingOf(const QueryPart& part);

// Whether a backslash escapes in '…' after the statement, when it sets standard_conforming_strings
// (SET, RESET, RESET ALL, set_config); nothing for another statement.
std::optional<bool> backslashEscapesAfter(const QueryPart& part);

// A call of pg_dump's large-object functions: «SELECT pg_catalog.lo_open('OID', 131072);»,
// «SELECT pg_catalog.lowrite(0, '\x…');», «SELECT pg_catalog.lo_close(0);».
struct LargeObjectCall {
  enum class Kind : std::uint8_t { None, Open, Write, Close };
  Kind kind = Kind::None;
  std::string oid;          // of Open: the object's OID as the call gives it
  std::uint64_t bytes = 0;  // of Write: how many bytes it writes
  bool known = true;        // of Write: false when its bytes could not be counted
};
LargeObjectCall largeObjectCallOf(const QueryPart& part);

// A write into a large object, «SELECT pg_catalog.lowrite(0, '\x…');» or «SELECT
// pg_catalog.lo_put('OID', OFFSET, '\x…');», taken apart so that it can be cut into several
// writes of its bytes. Views into the part's text.
struct LargeObjectWrite {
  bool cuttable = false;  // a write of hex digits, whose bytes can be counted
  bool put = false;       // lo_put, which names its offset
  std::string_view head;  // from the call's first word to the offset (lo_put) or the digits
  std::uint64_t offset = 0;
  std::string_view beforeHex;  // of lo_put: from after the offset to the digits
  std::string_view hex;
  std::string_view tail;     // after the digits, through the «;»
  std::string_view literal;  // the data's literal, quotes included
  // The text of the write of hex digits [from, from + count), `lead` before it.
  std::string textOf(std::size_t from, std::size_t count, std::string_view lead) const;
};
LargeObjectWrite largeObjectWriteOf(const QueryPart& part);

// Whether a statement is GRANT or REVOKE, which an ACL entry wraps in SET and RESET SESSION
// AUTHORIZATION.
bool grantsOrRevokes(const QueryPart& part);

}  // namespace halvorix::sql
