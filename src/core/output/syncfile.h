#pragma once

#include <string>

#include "errors/error.h"

namespace halvorix::output {

// Makes the file or folder at `path` durable as it stands (fsync): a folder's entries, a file's
// bytes. An error of kind Errc::Io that names it; none for what keeps nothing to sync.
[[nodiscard]] MaybeError syncFile(const std::string& path);

}  // namespace halvorix::output
