/*
 * Stacks a card, a progress bar, a status line and a Cancel button in one column, and switches
 * them between running, busy and stopping as its owner calls. The button's enabled state doubles
 * as the record of whether a cancel is still possible. A click only emits cancelAsked; nothing
 * here stops the run or disables the button in response.
 */
#include "ui/gui/splittingview.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "ui/gui/card.h"
#include "ui/gui/theme.h"

namespace halvorix::gui {

namespace {

// The bar runs from 0 to 1 in this many steps (Qt's bar counts in integers).
constexpr int progressSteps = 10000;

}  // namespace

SplittingView::SplittingView(float cardWidth, QWidget* parent)
    : QWidget(parent),
      cardWidth_(cardWidth),
      bar_(new QProgressBar),
      status_(new QLabel),
      cancel_(new QPushButton(QStringLiteral("Cancel"))) {
  setObjectName(QStringLiteral("splittingUI"));
  // The card gets the address of cardWidth_, not a copy of its value.
  auto* card = new Card(themeIcon(ThemeIcon::Copy), QStringLiteral("Splitting"),
                        QStringLiteral("Splitting the file."), &cardWidth_);
  card->setObjectName(QStringLiteral("headlineSplitting"));
  bar_->setObjectName(QStringLiteral("progressBar"));
  bar_->setRange(0, progressSteps);
  bar_->setValue(0);
  status_->setObjectName(QStringLiteral("labelSplitStatus"));
  status_->setWordWrap(true);
  cancel_->setObjectName(QStringLiteral("buttonCancel"));
  cancel_->setToolTip(QStringLiteral("Stop the split (Esc)"));
  setFocusPolicy(Qt::ClickFocus);

  // The bar, label and button have no parent until this layout takes them in, which makes the view
  // their owner.
  auto* splitting = new QVBoxLayout(this);
  splitting->setContentsMargins(0, 0, 0, 0);
  splitting->addWidget(card);
  splitting->addWidget(bar_);
  splitting->addWidget(status_);
  splitting->addWidget(cancel_);
  connect(cancel_, &QPushButton::clicked, this, &SplittingView::cancelAsked);
}

// Reverses showClosingWhenStopped; the bar keeps its last state until setProgress or setBusy.
void SplittingView::showRunning() {
  cancel_->setEnabled(true);
  status_->clear();
}

void SplittingView::showStatus(const QString& text) { status_->setText(text); }

void SplittingView::showClosingWhenStopped() {
  cancel_->setEnabled(false);
  status_->setText(
      QStringLiteral("Stopping the split; Halvorix closes once the part file being written is "
                     "whole."));
}

bool SplittingView::canCancel() const { return cancel_->isEnabled(); }

QWidget* SplittingView::cancelControl() const { return cancel_; }

void SplittingView::setProgress(double share) {
  // Restores the range that setBusy empties, and must come before setValue, which ignores values
  // out of range. A share of 0.25 becomes step 2500.
  bar_->setRange(0, progressSteps);
  bar_->setValue(static_cast<int>(std::lround(share * progressSteps)));
}

void SplittingView::setBusy() {
  bar_->setRange(0, 0);  // Qt draws a busy indicator for an empty range
}

}  // namespace halvorix::gui
