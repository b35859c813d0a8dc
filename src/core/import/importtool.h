#pragma once

#include <cstdint>
#include <string>

#include "errors/error.h"

namespace halvorix::import {

// The web tools, and the databases' own clients.
enum class ToolKind { PhpMyAdmin, Adminer, MariaDbClient, Psql };

// "phpMyAdmin", "Adminer", "the mariadb client", "psql".
const char* toolName(ToolKind kind) noexcept;

// What a web tool said to one part: imported, or the tool's error with the statement it names.
struct PartOutcome {
  bool imported = false;
  std::string message;
};

// Who logs in, and into what.
struct Login {
  std::string user;
  std::string password;
  // The database the parts go into when they do not select their own ("" for none).
  std::string database;
  // The database server the tool connects to, where its login asks for one ("" for its default).
  std::string server;
};

// What takes the parts in: a web tool's import page, driven as a browser does (log in, read the
// import form and its limit, upload a part and read the answer), or a database's own client run
// on each part.
class ImportTool {
 public:
  virtual ~ImportTool() = default;

  virtual ToolKind kind() const noexcept = 0;
  // Logs in; an error of kind Errc::Usage when the tool refused the user or the password.
  [[nodiscard]] virtual MaybeError logIn(const Login& login) = 0;
  // The largest file the import page takes, in bytes, as the page states it.
  [[nodiscard]] virtual Result<std::int64_t> uploadLimit() = 0;
  // Sends one part. An error when no answer of the tool's came back (the part may be partly
  // imported, unless sentNothing says otherwise); a logged-out session is logged in again first.
  [[nodiscard]] virtual Result<PartOutcome> importPart(const std::string& fileName,
                                                       const std::string& bytes) = 0;
  // Whether the last failed importPart sent none of the part (no connection, no client).
  virtual bool sentNothing() const noexcept = 0;
};

}  // namespace halvorix::import
