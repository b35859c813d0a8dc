#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace halvorix::gui {

// The view while a split runs: the bar, what the run has done so far (or that it is stopping)
// and Cancel. The view itself takes the focus when it shows, so that a second Enter or Space
// meant for Split does not cancel; Tab reaches Cancel. The window tells it what to show; Cancel
// comes back as cancelAsked.
class SplittingView final : public QWidget {
  Q_OBJECT

 public:
  // cardWidth: the width of the card above the bar, to line up with the controls' size card.
  explicit SplittingView(float cardWidth, QWidget* parent = nullptr);

  // A run has begun: Cancel can be pressed, and nothing is said under the bar yet.
  void showRunning();
  // The share of the dump read, from 0 to 1.
  void setProgress(double share);
  // The bar without a known total: it shows that the run is busy.
  void setBusy();
  // The line under the bar: what the run has done so far.
  void showStatus(const QString& text);
  // The window closes once the run has stopped: Cancel has nothing left to do.
  void showClosingWhenStopped();
  // Whether Cancel can be pressed now.
  bool canCancel() const;
  // The view's only control, for the window's Tab order.
  QWidget* cancelControl() const;

 signals:
  void cancelAsked();

 private:
  float cardWidth_;  // read by the card at every size query
  QProgressBar* bar_;
  QLabel* status_;
  QPushButton* cancel_;
};

}  // namespace halvorix::gui
