#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>

class QObject;

#include "core/run/splitrun.h"
#include "errors/error.h"

namespace halvorix::gui {

class RunDisplay;

// Takes one run's reports on the run's thread and posts what is to be shown onto the thread of
// `context`, the window (QMetaObject::invokeMethod, queued), where `display` shows it: no widget
// is touched here. It redraws
// sparingly: the bar by steps of a quarter percent, the line under it at most four times a
// second. Once the window has started a later run, nothing of this one reaches it.
class RunReporter final : public run::SplitReports {
 public:
  RunReporter(QObject& context, RunDisplay& display);

  // On the run's thread.
  void progress(std::int64_t bytesRead, std::int64_t total) override;
  void finished(const MaybeError& err) override;

  // Before the run starts: the run whose part files so far the reports tell.
  void attach(const run::SplitRun& run) { run_ = &run; }
  // On the UI thread: the window has started a later run.
  void supersede() { superseded_ = true; }
  // Whether finished has come: the run's thread has nothing left to do.
  bool hasFinished() const { return finished_; }

 private:
  // Runs show on the window's thread after what was posted before, unless a later run has
  // started by then.
  void post(std::function<void()> show);

  QObject& context_;
  RunDisplay& display_;
  const run::SplitRun* run_ = nullptr;
  std::atomic<bool> superseded_{false};
  std::atomic<bool> finished_{false};
  // Touched on the run's thread only: the bar's value as last posted, whether it shows a busy
  // bar instead, and when the line under the bar was last posted.
  double shownProgress_ = 0.0;
  bool busyShown_ = false;
  std::chrono::steady_clock::time_point statusPosted_;
};

}  // namespace halvorix::gui
