#include "core/sql/dialect.h"

#include "core/sql/text.h"

namespace halvorix::sql {

namespace {

// The text from the first statement on: without leading blanks, a byte-order mark, line comments
// and block comments.
std::string_view firstStatement(std::string_view s) {
  for (;;) {
    if (s.substr(0, 3) == "\xEF\xBB\xBF") {
      s.remove_prefix(3);
    } else if (!s.empty() && isBlank(s.front())) {
      s.remove_prefix(1);
    } else if (s.substr(0, 1) == "#" ||
               (s.substr(0, 2) == "--" && (s.size() == 2 || isBlank(s[2])))) {
      const std::size_t lf = s.find('\n');
      s.remove_prefix(lf == std::string_view::npos ? s.size() : lf + 1);
    } else if (s.substr(0, 2) == "/*" &&
               !opensExecutableComment(s.size() > 2 ? s[2] : -1, s.size() > 3 ? s[3] : -1)) {
      const std::size_t end = s.find("*/", 2);
      s.remove_prefix(end == std::string_view::npos ? s.size() : end + 2);
    } else {
      return s;
    }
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
