#pragma once

#include <cstdint>

#include "errors/error.h"

namespace halvorix::run {

// What a running split tells its caller. Called on the run's own thread, never on the caller's:
// a window posts what it shows to its own thread.
class SplitReports {
 public:
  virtual ~SplitReports() = default;
  // After every part placed: the bytes taken from the file (compressed bytes for a compressed
  // dump) and the file's size, or -1 when the input has no size (a pipe).
  virtual void progress(std::int64_t bytesRead, std::int64_t total) = 0;
  // Once, last: the run has ended, with its error or none; its summary is complete. The run must
  // not be destroyed from within this call.
  virtual void finished(const MaybeError& err) = 0;
};

}  // namespace halvorix::run
