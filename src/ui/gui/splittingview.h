#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace halvorix::gui {

// The view while a split runs: the bar, what the run has done so far (or that it is stopping)
// and Cancel. The view itself takes the focus when it shows, so that a second Enter or Space
// meant for Split does not cancel; Tab reaches Cancel.
class SplittingView final : public QWidget {
 public:
  // cardWidth: the width of the card above the bar, to line up with the controls' size card.
  explicit SplittingView(float cardWidth, QWidget* parent = nullptr);

  // The share of the dump read, from 0 to 1.
  void setProgress(double share);
  // The bar without a known total: it shows that the run is busy.
  void setBusy();
  QLabel* statusLabel() const { return status_; }
  QPushButton* cancelButton() const { return cancel_; }

 private:
  float cardWidth_;  // read by the card at every size query
  QProgressBar* bar_;
  QLabel* status_;
  QPushButton* cancel_;
};

}  // namespace halvorix::gui
