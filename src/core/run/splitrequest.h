#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/sql/dialectrules.h"
#include "core/sql/importtool.h"

namespace halvorix::run {

// What the user asks a split for.
struct SplitRequest {
  std::string dump;  // a path, or «-» for standard input
  std::string targetDir;
  std::uint64_t maxPartSize = 0;
  std::string partName;  // what the part files are named after; empty: the dump's name («dump»
                         // for standard input)
  bool gzipParts = false;
  // zlib's level for gzip parts, 1 (fastest) to 9 (smallest); 6 is zlib's default. Also the level
  // of the size told for a plain part over the maximum.
  int gzipLevel = 6;
  // The tool that will import the parts; the dialect's client by default.
  sql::ImportTool importTool = sql::ImportTool::Client;
  // The dialect the tool was named for, when its name says one (the mysql client, psql): a dump
  // of another dialect is refused.
  std::optional<sql::Dialect> toolDialect = std::nullopt;
  // The most SQL a part may hold, besides the maximum of its file (a gzip part's SQL can be many
  // times its size); none: the tool's own bound (sql::sqlBoundOf), if it has one.
  std::optional<std::uint64_t> maxSqlSize = std::nullopt;
  // The dialect to read the dump as; none: the dump's beginning tells it (sql::dialectOf).
  const sql::DialectRules* dialect = nullptr;
};

}  // namespace halvorix::run
