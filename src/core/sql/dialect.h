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

// Decides by the beginning of the dump (what the first read brought).
Dialect dialectOf(std::string_view beginning);

}  // namespace halvorix::sql
