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
  std::string_view name;
  ImportTool tool;
  std::optional<Dialect> dialect;
};
// «mysql», «phpmyadmin», «adminer», «psql», «query-tool».
std::span<const ImportToolName> importToolNames() noexcept;
// The entry named `name`, or none.
const ImportToolName* importToolNamed(std::string_view name) noexcept;

// Whether the parts for `tool` go without the dialect's client: their text is sent as SQL
// (PostgreSQL's COPY data as INSERT rows, psql's commands as SQL, no client's «source»).
constexpr bool withoutClient(ImportTool tool) noexcept { return tool != ImportTool::Client; }

// Whether `tool` imports dumps of `dialect`.
bool importsDialect(ImportTool tool, Dialect dialect) noexcept;

}  // namespace halvorix::sql
