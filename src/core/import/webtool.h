#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/import/httpsession.h"
#include "core/import/importtool.h"
#include "errors/error.h"

namespace halvorix::import {

// The tool at the session's address: `kind` when given, else the one its login page shows.
[[nodiscard]] Result<std::unique_ptr<ImportTool>> openWebTool(HttpSession& session,
                                                              std::optional<ToolKind> kind);

// "2,048KiB", "2M", "2 MB", "2097152": bytes, or -1 when it is none of these.
std::int64_t parseStatedSize(std::string text);

}  // namespace halvorix::import
