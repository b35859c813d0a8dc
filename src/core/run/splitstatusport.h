#pragma once

#include <cstdint>
#include <string>

#include "errors/commonerrors.h"

namespace halvorix::run {

// How a split run reports: Progress after every query part, Done exactly once at the end.
class SplitStatusPort {
 public:
  virtual ~SplitStatusPort() = default;
  // The run has ended; targetPath is empty when it failed before its worker started.
  virtual void done(const std::string& targetPath, const MaybeError& err) = 0;
  // Bytes of the dump read so far, and the dump's size.
  virtual void progress(std::int64_t current, std::int64_t total) = 0;
};

}  // namespace halvorix::run
