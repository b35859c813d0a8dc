#include "core/sql/importtool.h"

namespace halvorix::sql {

namespace {

constexpr ImportToolName names[] = {
    {"mysql", ImportTool::Client, Dialect::MySQL},
    {"phpmyadmin", ImportTool::PhpMyAdmin, Dialect::MySQL},
    {"adminer", ImportTool::Adminer, std::nullopt},
    {"psql", ImportTool::Client, Dialect::PostgreSQL},
    {"query-tool", ImportTool::QueryTool, std::nullopt},
};

}  // namespace

std::span<const ImportToolName> importToolNames() noexcept { return names; }

const ImportToolName* importToolNamed(std::string_view name) noexcept {
  for (const ImportToolName& n : names) {
    if (n.name == name) return &n;
  }
  return nullptr;
}

bool importsDialect(ImportTool tool, Dialect dialect) noexcept {
  switch (tool) {
    case ImportTool::Client:
    case ImportTool::Adminer:
      return true;
    case ImportTool::PhpMyAdmin:
      return dialect == Dialect::MySQL;
    case ImportTool::QueryTool:
      // A MySQL dump's routines need the client's DELIMITER lines, which phpMyAdmin and Adminer
      // read, but a tool that sends the text as it stands does not.
      return dialect != Dialect::MySQL;
  }
  return false;
}

}  // namespace halvorix::sql
