#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "core/import/importtool.h"
#include "errors/error.h"

namespace halvorix::import {

// Where a database's own client connects: host and port, or a local socket ("" for the client's
// defaults, which its option files may set).
struct ClientConnection {
  ToolKind kind = ToolKind::MariaDbClient;  // MariaDbClient or Psql
  std::string host;
  std::string port;
  std::string socket;  // the mariadb client's socket file, or psql's socket folder
};

// «mariadb://host:port/ db»-like words for the state and the messages: where the parts went.
std::string describeClient(const ClientConnection& connection, const std::string& database);

// The client program (mariadb, psql) run once on each part, as the readme's loop runs it, with
// the part's text (decompressed when it is gzip) on its standard input and the password in its
// environment (MYSQL_PWD, PGPASSWORD), never on its command line. The parts are written for these
// programs: client commands such as DELIMITER, \connect and COPY … FROM stdin are theirs, not the
// client libraries'. `abort`, once set, stops the part being run.
[[nodiscard]] Result<std::unique_ptr<ImportTool>> openClientTool(const ClientConnection& connection,
                                                                 const std::atomic<bool>& abort);

}  // namespace halvorix::import
