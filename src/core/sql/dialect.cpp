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
  return Dialect::MySQL;
}

}  // namespace halvorix::sql
