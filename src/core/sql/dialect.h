#pragma once

#include <cstdint>
#include <string_view>

#include "errors/error.h"

namespace halvorix::core {

// The SQL dialect a dump is written in, as its first statements show it (never its file name).
enum dumpDialect : std::uint8_t {
  dumpDialectMySQL,       // mysqldump, mariadb-dump, phpMyAdmin, Adminer, Navicat, ...
  dumpDialectSQLite,      // sqlite3's .dump: a backslash is an ordinary character in strings
  dumpDialectPostgreSQL,  // pg_dump: COPY blocks and dollar-quoted bodies, which are not split
};

// Decides by the beginning of the dump (what the first read brought).
dumpDialect dialectOf(std::string_view beginning);

// Why a PostgreSQL dump is refused.
inline const Error ErrorPostgreSQLDump{
    "this is a PostgreSQL dump (pg_dump): its COPY data and dollar-quoted bodies cannot be split "
    "here; Halvorix splits dumps of MySQL, MariaDB and SQLite"};

}  // namespace halvorix::core
