#pragma once

#include <cstdint>
#include <string>

#include "errors/error.h"

namespace halvorix::adapter {

// What the window shows of one run. The zero value is a run that has not reported yet.
struct SplitStatusViewModel {
  std::string TargetPath;    // set by Done; empty when the run failed before its worker started
  double Progress = 0.0;     // current / total of the last progress report, not clamped; -1 when
                             // the input has no known total (a pipe)
  bool Done = false;         // the run has ended: success, failure or cancellation
  MaybeError Err;            // the run's error; none on success and while it runs
  std::int64_t Current = 0;  // bytes of the dump read, as of the last progress report
  std::int64_t Total = 0;    // the dump's size in bytes; -1 when not known (a pipe)
};

}  // namespace halvorix::adapter
