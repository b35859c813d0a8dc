#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "adapter/splitstatusrenderer.h"
#include "adapter/splitstatusviewmodel.h"
#include "core/run/splitstatusport.h"

namespace halvorix::adapter {

// Turns every report of one run into a view model and renders it at once, on the reporting
// thread. It neither skips nor throttles: the renderer decides what to redraw. One run reports
// from one thread at a time, so no lock is taken.
class SplitStatusPresenter final : public run::SplitStatusPort {
 public:
  explicit SplitStatusPresenter(SplitStatusRenderer& renderer) : Renderer(renderer) {}

  void progress(std::int64_t current, std::int64_t total) override;
  void done(const std::string& targetPath, const MaybeError& err) override;

  SplitStatusViewModel ViewModel;
  SplitStatusRenderer& Renderer;  // the window; not owned, it outlives every run
};

std::shared_ptr<SplitStatusPresenter> NewSplitStatusPresenter(SplitStatusRenderer& renderer);

}  // namespace halvorix::adapter
