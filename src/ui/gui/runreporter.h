#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "adapter/splitcontroller.h"
#include "adapter/splitstatusrenderer.h"
#include "errors/error.h"

namespace halvorix::gui {

class MainWindow;

// Takes one run's reports on the run's threads and posts what the window is to show onto the
// window's thread (QMetaObject::invokeMethod, queued): no widget is touched here. It redraws
// sparingly: the bar by steps of a quarter percent, the line under it at most four times a
// second. Once the window has started a later run, nothing of this one reaches it.
class RunReporter final : public adapter::SplitStatusRenderer {
 public:
  explicit RunReporter(MainWindow& window);
  // Before the run starts, on the UI thread: the run whose part count the reports tell.
  void attach(std::weak_ptr<adapter::SplitController> run) { run_ = std::move(run); }

  // On the run's threads. total is -1 when the dump's size is not known (a pipe).
  void progress(std::int64_t bytesRead, std::int64_t total);
  // Once, the run's last report.
  void finished(const MaybeError& err);
  void RenderSplitStatus(adapter::SplitStatusViewModel viewModel) override;

  // On the UI thread: the window has started a later run.
  void supersede() { superseded_ = true; }

 private:
  // Runs show on the window's thread after what was posted before, unless a later run has
  // started by then.
  void post(std::function<void()> show);

  MainWindow& window_;
  std::weak_ptr<adapter::SplitController> run_;
  std::atomic<bool> superseded_{false};
  // Touched on the run's reporting thread only: the bar's value as last posted, whether it shows
  // a busy bar instead, and when the line under the bar was last posted.
  double shownProgress_ = 0.0;
  bool busyShown_ = false;
  std::chrono::steady_clock::time_point statusPosted_;
};

}  // namespace halvorix::gui
