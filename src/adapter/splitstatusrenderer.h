#pragma once

#include "adapter/splitstatusviewmodel.h"

namespace halvorix::adapter {

// The window's side of a run's reports. Called on the thread that reports, not the UI thread.
class SplitStatusRenderer {
 public:
  virtual ~SplitStatusRenderer() = default;
  virtual void RenderSplitStatus(SplitStatusViewModel splitStatusViewModel) = 0;
};

}  // namespace halvorix::adapter
