#include "core/sql/importtool.h"

#include "core/sql/dialectrules.h"

namespace halvorix::sql {

namespace {

constexpr ImportToolName names[] = {
    {"mysql", ImportTool::Client, Dialect::MySQL, "the mariadb or mysql client"},
    {"phpmyadmin", ImportTool::PhpMyAdmin, Dialect::MySQL, "phpMyAdmin"},
    {"adminer", ImportTool::Adminer, std::nullopt, "Adminer"},
    {"psql", ImportTool::Client, Dialect::PostgreSQL, "psql"},
    {"query-tool", ImportTool::QueryTool, std::nullopt, "a query tool"},
};

}  // namespace

std::span<const ImportToolName> importToolNames() noexcept { return names; }

const ImportToolName* importToolNamed(std::string_view name) noexcept {
  for (const ImportToolName& n : names) {
    if (n.name == name) return &n;
  }
  return nullptr;
}

std::uint64_t sqlBoundOf(ImportTool tool) noexcept {
  // phpMyAdmin runs a part of fewer than 50 statements through its SQL page, which holds and
  // parses every statement of it, in memory that grows with the part's SQL; with more it streams.
  // Measured with bench/web-sql-bound.sh (phpMyAdmin 5.2.1 and Adminer 4.8.1 as Debian packages
  // them; the most memory a request took, as PHP counts it against memory_limit, whose default is
  // 128M), for gzip parts of INSERTs of 1 MiB: phpMyAdmin took 85, 124 and 151 MiB for 2, 8 and
  // 12 MiB of SQL in rows of 40 bytes, 45, 107 and 174 MiB for 4, 16 and 32 MiB in rows of 224
  // bytes; tests/webimport's parts of 4 MiB of 40-byte rows took 100 MiB. Its import lifts the
  // limit where the server lets it, which a shared host's PHP-FPM does not. Adminer took about
  // twice the SQL (65 MiB for 32 MiB), and raises the limit to that itself: no bound.
  switch (tool) {
    case ImportTool::PhpMyAdmin:
      return phpMyAdminSqlBound;
    case ImportTool::Client:
    case ImportTool::Adminer:
    case ImportTool::QueryTool:
      return 0;
  }
  return 0;
}

bool importsDialect(ImportTool tool, Dialect dialect) noexcept {
  return toolImportOf(rulesOf(dialect), tool) != nullptr;
}

}  // namespace halvorix::sql
