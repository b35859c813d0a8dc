#pragma once

#include <cerrno>
#include <cstring>
#include <string>

#include "errors/error.h"

namespace halvorix::core {

// The error of a failed system call on a path, as «open /data/x.sql: No such file or directory».
inline Error platformError(const std::string& op, const std::string& path, int errnum = errno) {
  return Error(op + " " + path + ": " + std::strerror(errnum));
}

}  // namespace halvorix::core
