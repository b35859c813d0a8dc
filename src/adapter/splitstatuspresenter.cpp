/*
 * Keeps one view model across a run's reports, so each render also carries the fields set by
 * earlier ones.
 */
#include "adapter/splitstatuspresenter.h"

namespace halvorix::adapter {

void SplitStatusPresenter::progress(std::int64_t current, std::int64_t total) {
  // 50 of 200 gives 0.25; a total of -1 would otherwise turn 50 into -50.
  ViewModel.Progress = total < 0 ? -1.0 : static_cast<double>(current) / static_cast<double>(total);
  ViewModel.Current = current;
  ViewModel.Total = total;
  Renderer.RenderSplitStatus(ViewModel);
}

void SplitStatusPresenter::done(const std::string& targetPath, const MaybeError& err) {
  ViewModel.TargetPath = targetPath;
  ViewModel.Done = true;
  ViewModel.Err = err;
  Renderer.RenderSplitStatus(ViewModel);
}

std::shared_ptr<SplitStatusPresenter> NewSplitStatusPresenter(SplitStatusRenderer& renderer) {
  return std::make_shared<SplitStatusPresenter>(renderer);
}

}  // namespace halvorix::adapter
