#include "ui/gui/runreporter.h"

#include <QMetaObject>

#include "ui/gui/rundisplay.h"

namespace halvorix::gui {

namespace {

// The bar moves only when the share has grown by more than this: at most about 400 redraws.
constexpr double progressStep = 0.0025;
// The line under the bar (parts, megabytes, time left) is redrawn at most this often, and with
// every step of the bar.
constexpr std::chrono::milliseconds statusInterval{250};

}  // namespace

RunReporter::RunReporter(QObject& context, RunDisplay& display)
    : context_(context), display_(display) {}

void RunReporter::progress(std::int64_t bytesRead, std::int64_t total) {
  if (superseded_) {
    return;
  }
  bool stepped = false;
  if (total < 0) {
    if (!busyShown_) {
      busyShown_ = true;
      post([this] { display_.showBusy(); });
      stepped = true;
    }
  } else {
    const double share = static_cast<double>(bytesRead) / static_cast<double>(total);
    if (share - shownProgress_ > progressStep) {
      shownProgress_ = share;
      post([this, share] { display_.showProgress(share); });
      stepped = true;
    }
  }
  const auto now = std::chrono::steady_clock::now();
  if (stepped || now - statusPosted_ >= statusInterval) {
    statusPosted_ = now;
    const std::int64_t parts = run_ != nullptr ? run_->partsSoFar() : 0;
    post([this, parts, bytesRead, total] { display_.showStatus(parts, bytesRead, total); });
  }
}

void RunReporter::finished(const MaybeError& err) {
  finished_ = true;
  post([this, err] { display_.runEnded(err); });
}

void RunReporter::post(std::function<void()> show) {
  QMetaObject::invokeMethod(
      &context_,
      [this, show = std::move(show)] {
        if (!superseded_) {
          show();
        }
      },
      Qt::QueuedConnection);
}

}  // namespace halvorix::gui
