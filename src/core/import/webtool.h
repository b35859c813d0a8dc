#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/import/httpsession.h"
#include "errors/error.h"

namespace halvorix::import {

enum class ToolKind { PhpMyAdmin, Adminer };

// "phpMyAdmin", "Adminer".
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

// A web tool's import page, driven as a browser does: log in, read the import form and its
// limit, upload a part and read the answer.
class WebTool {
 public:
  virtual ~WebTool() = default;

  virtual ToolKind kind() const noexcept = 0;
  // Logs in; an error of kind Errc::Usage when the tool refused the user or the password.
  [[nodiscard]] virtual MaybeError logIn(const Login& login) = 0;
  // The largest file the import page takes, in bytes, as the page states it.
  [[nodiscard]] virtual Result<std::int64_t> uploadLimit() = 0;
  // Uploads one part. An error when no answer of the tool's came back (the part may be partly
  // imported); a logged-out session is logged in again first.
  [[nodiscard]] virtual Result<PartOutcome> importPart(const std::string& fileName,
                                                       const std::string& bytes) = 0;
};

// The tool at the session's address: `kind` when given, else the one its login page shows.
[[nodiscard]] Result<std::unique_ptr<WebTool>> openWebTool(HttpSession& session,
                                                           std::optional<ToolKind> kind);

// "2,048KiB", "2M", "2 MB", "2097152": bytes, or -1 when it is none of these.
std::int64_t parseStatedSize(std::string text);

}  // namespace halvorix::import
