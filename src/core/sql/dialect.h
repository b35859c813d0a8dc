#pragma once

#include <cstdint>
#include <string_view>

#include "errors/error.h"

namespace halvorix::sql {

// The SQL dialect a dump is written in, as its first statements show it (never its file name).
enum class Dialect : std::uint8_t {
  MySQL,       // mysqldump, mariadb-dump, phpMyAdmin, Adminer, Navicat, ...
  SQLite,      // sqlite3's .dump: a backslash is an ordinary character in strings
  PostgreSQL,  // pg_dump: COPY blocks and dollar-quoted bodies, which are not split
};

// Decides by the beginning of the dump (what the first read brought): pg_dump's and sqlite3's own
// marks first; then, for a script that no dump tool wrote, psql's commands (a «\connect» or «\c»
// line, COPY … FROM stdin), a PL/pgSQL or dollar-quoted routine, a «BEGIN;» at the top with
// PostgreSQL's types, or a text in standard strings that ends with a backslash («'C:\dir\'»),
// unless MySQL's own marks stand beside them. MySQL's otherwise.
Dialect dialectOf(std::string_view beginning);

}  // namespace halvorix::sql
