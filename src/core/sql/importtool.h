#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "core/sql/dialect.h"

namespace halvorix::sql {

// The tool that will import the parts, one after another.
enum class ImportTool : std::uint8_t {
  Client,      // the dialect's own client: mysql or mariadb, psql, sqlite3
  PhpMyAdmin,  // phpMyAdmin's import page
  Adminer,     // Adminer's import page
  QueryTool,   // any tool that sends a file's text to the server as SQL (pgAdmin's Query Tool, …)
};

// A tool as the user names it, and the dialect it is for (none: any).
struct ImportToolName {
  std::string_view name;  // as --for takes it
  ImportTool tool;
  std::optional<Dialect> dialect;
  std::string_view label;  // for people, as the readme's headings and the window name it
};
// «mysql», «phpmyadmin», «adminer», «psql», «query-tool».
std::span<const ImportToolName> importToolNames() noexcept;
// The entry named `name`, or none.
const ImportToolName* importToolNamed(std::string_view name) noexcept;

// Whether the parts for `tool` go without the dialect's client: their text is sent as SQL
// (PostgreSQL's COPY data as INSERT rows, psql's commands as SQL, no client's «source»).
constexpr bool withoutClient(ImportTool tool) noexcept { return tool != ImportTool::Client; }

// The most SQL a part for phpMyAdmin holds by default: see sqlBoundOf.
inline constexpr std::uint64_t phpMyAdminSqlBound = std::uint64_t{4} << 20;

// The most SQL one part should hold for `tool`, whatever its file's size (a gzip part may hold
// many times its size); 0: no bound.
std::uint64_t sqlBoundOf(ImportTool tool) noexcept;

// Whether `tool` imports dumps of `dialect`.
bool importsDialect(ImportTool tool, Dialect dialect) noexcept;

}  // namespace halvorix::sql
