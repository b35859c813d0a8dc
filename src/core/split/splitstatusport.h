#pragma once

#include <cstdint>
#include <string>

#include "errors/error.h"

namespace halvorix::core {

// How a split run reports: Progress after every query part, Done exactly once at the end.
class SplitStatusPort {
 public:
  virtual ~SplitStatusPort() = default;
  // The run has ended; targetPath is empty when it failed before its worker started.
  virtual void Done(const std::string& targetPath, const MaybeError& err) = 0;
  // Bytes of the dump read so far, and the dump's size.
  virtual void Progress(std::int64_t current, std::int64_t total) = 0;
};

inline const Error ErrorCanceled{"canceled"};
inline const Error ErrorIsBinaryFile{"the file to split is binary but must be a text file"};

}  // namespace halvorix::core
