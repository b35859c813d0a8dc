#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "errors/error.h"

namespace halvorix::core {

// The error of a failed system call on a path, as «open /data/x.sql: No such file or directory».
inline Error platformError(const std::string& op, const std::string& path, int errnum = errno) {
  return Error(op + " " + path + ": " + std::strerror(errnum));
}

// Writes all of `data` to the file descriptor; the error names `path`.
inline MaybeError writeAll(int fd, std::string_view data, const std::string& path) {
  while (!data.empty()) {
    const ssize_t w = ::write(fd, data.data(), data.size());
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) return platformError("write", path);
    data.remove_prefix(static_cast<std::size_t>(w));
  }
  return std::nullopt;
}

}  // namespace halvorix::core
