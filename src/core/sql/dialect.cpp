#include "core/sql/dialect.h"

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
    for (std::string_view command : {"\\connect ", "\\restrict ", "\\set ", "\\encoding "}) {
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
  return Dialect::MySQL;
}

}  // namespace halvorix::sql
