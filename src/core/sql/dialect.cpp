#include "core/sql/dialect.h"

#include <cctype>

#include "core/sql/text.h"

namespace halvorix::sql {

namespace {

// The text from the first statement on: without leading blanks, comments and byte-order marks.
std::string_view firstStatement(std::string_view s) {
  for (;;) {
    s.remove_prefix(blanksAndCommentsLength(s));
    if (s.substr(0, 3) != "\xEF\xBB\xBF") return s;
    s.remove_prefix(3);
  }
}

// Whether a dump that no pg_dump wrote is plainly PostgreSQL's by what its lines begin with: a
// COPY … FROM stdin, a psql command, a function in PL/pgSQL or a body in dollar quotes. A dump
// that sets a DELIMITER is MySQL's, whose routines end with «$$» too.
bool looksLikePsqlScript(std::string_view s) {
  bool routine = false;
  for (std::size_t at = 0; at < s.size();) {
    std::size_t end = s.find('\n', at);
    if (end == std::string_view::npos) end = s.size();
    std::string_view line = s.substr(at, end - at);
    at = end + 1;
    line.remove_prefix(blankRunLength(line));
    if (startsWithIgnoringCase(line, "delimiter ")) return false;
    if (startsWithIgnoringCase(line, "copy ")) {
      const std::string lower = asciiLower(line);
      if (lower.find(" from stdin") != std::string::npos) return true;
    }
    for (std::string_view command :
         {"\\connect ", "\\c ", "\\restrict ", "\\set ", "\\encoding "}) {
      if (line.starts_with(command)) return true;
    }
    if (startsWithIgnoringCase(line, "do $") || startsWithIgnoringCase(line, "create function ") ||
        startsWithIgnoringCase(line, "create or replace function ") ||
        startsWithIgnoringCase(line, "create procedure ") ||
        startsWithIgnoringCase(line, "create or replace procedure ")) {
      routine = true;
    }
    if (asciiLower(line).find("language plpgsql") != std::string::npos) return true;
  }
  return routine &&
         (s.find(" AS $$") != std::string_view::npos ||
          s.find(" as $$") != std::string_view::npos || s.find("DO $$") != std::string_view::npos ||
          s.find("do $$") != std::string_view::npos);
}

// Whether the text shows what only MySQL and MariaDB write: quoted names in grave accents,
// versioned comments, table options, LOCK TABLES.
bool hasMysqlMarks(std::string_view s) {
  if (s.find('`') != std::string_view::npos || s.find("/*!") != std::string_view::npos) return true;
  const std::string lower = asciiLower(s);
  for (std::string_view mark : {"engine=", "lock tables", "auto_increment", "unlock tables"}) {
    if (lower.find(mark) != std::string::npos) return true;
  }
  return false;
}

// A script that begins with «BEGIN;» and speaks PostgreSQL's types and settings, such as a sample
// database wrapped in one transaction. MySQL's dumps begin a transaction with START TRANSACTION,
// SQLite's with BEGIN TRANSACTION.
bool isPostgresqlTransactionScript(std::string_view s) {
  const std::string_view first = firstStatement(s);
  if (!startsWithIgnoringCase(first, "begin;") && !startsWithIgnoringCase(first, "begin work;")) {
    return false;
  }
  const std::string lower = asciiLower(s);
  for (std::string_view mark :
       {"client_encoding", " serial", "bigserial", "bytea", " with time zone", " without time zone",
        "character varying", "::", "nextval(", " boolean", "double precision"}) {
    if (lower.find(mark) != std::string::npos) return true;
  }
  return false;
}

// Whether a backslash stands before a quote and a letter or digit, as in MySQL's «'it\\'s'»: in
// standard strings that quote would end the text in the middle of a word.
bool hasMysqlEscapedQuote(std::string_view s) {
  for (std::size_t at = s.find("\\'"); at != std::string_view::npos; at = s.find("\\'", at + 2)) {
    if (at + 2 < s.size() && std::isalnum(static_cast<unsigned char>(s[at + 2])) != 0) return true;
  }
  return false;
}

// Whether a text quoted by SQL's standard rules ('' doubled, a backslash an ordinary byte) ends
// with an odd run of backslashes and is followed by what follows a value in a list («,», «)»), in
// a text without MySQL's escaped quotes: in MySQL's reading the backslash would escape the closing
// quote, and the text would run on. Backslashes that mysqldump writes come in pairs at a text's
// end.
bool hasStandardStringsEndingInBackslash(std::string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {
      i = s.find('\n', i);
      if (i == std::string_view::npos) return false;
    } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      i = s.find("*/", i + 2);
      if (i == std::string_view::npos) return false;
      ++i;
    } else if (c == '"') {
      i = s.find('"', i + 1);
      if (i == std::string_view::npos) return false;
    } else if (c == '\'') {
      std::size_t end = i + 1;
      for (;; end += 2) {
        end = s.find('\'', end);
        if (end == std::string_view::npos) return false;
        if (end + 1 >= s.size() || s[end + 1] != '\'') break;  // '' stands for one quote
      }
      std::size_t backslashes = 0;
      while (end - backslashes > i + 1 && s[end - backslashes - 1] == '\\') ++backslashes;
      std::size_t after = end + 1;
      while (after < s.size() && (s[after] == ' ' || s[after] == '\t')) ++after;
      if (backslashes % 2 == 1 && after < s.size() && (s[after] == ',' || s[after] == ')')) {
        return !hasMysqlEscapedQuote(s);
      }
      i = end;
    }
  }
  return false;
}

}  // namespace

Dialect dialectOf(std::string_view beginning) {
  // pg_dump's header comment, and what every pg_dump writes before its first table.
  for (std::string_view mark :
       {"-- PostgreSQL database dump", "pg_catalog.set_config(", "SET standard_conforming_strings",
        "\n\\connect ", " FROM stdin;\n"}) {
    if (beginning.find(mark) != std::string_view::npos) return Dialect::PostgreSQL;
  }
  // sqlite3's .dump opens with «PRAGMA foreign_keys=OFF;» and «BEGIN TRANSACTION;», which no
  // MySQL exporter writes first.
  const std::string_view first = firstStatement(beginning);
  if (startsWithIgnoringCase(first, "pragma ") ||
      startsWithIgnoringCase(first, "begin transaction;")) {
    return Dialect::SQLite;
  }
  if (looksLikePsqlScript(beginning)) return Dialect::PostgreSQL;
  // A script that no dump tool wrote, with nothing of MySQL's own in it.
  if (!hasMysqlMarks(beginning) && (isPostgresqlTransactionScript(beginning) ||
                                    hasStandardStringsEndingInBackslash(beginning))) {
    return Dialect::PostgreSQL;
  }
  return Dialect::MySQL;
}

}  // namespace halvorix::sql
