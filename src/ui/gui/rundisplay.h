#pragma once

#include <cstdint>

#include "errors/error.h"

namespace halvorix::gui {

// What shows a run's reports, on the window's thread: the port a RunReporter posts to.
class RunDisplay {
 public:
  virtual ~RunDisplay() = default;

  // The share of the dump read, from 0 to 1.
  virtual void showProgress(double share) = 0;
  // The run reads a dump of unknown size.
  virtual void showBusy() = 0;
  // The line under the bar: part files so far, bytes read of the total.
  virtual void showStatus(std::int64_t parts, std::int64_t current, std::int64_t total) = 0;
  // The run has ended, with err when it failed or was canceled.
  virtual void runEnded(const MaybeError& err) = 0;
};

}  // namespace halvorix::gui
