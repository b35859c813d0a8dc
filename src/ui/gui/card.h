#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWidget>

namespace halvorix::gui {

// A section header: a square icon, a bold headline at 1.7 times the text size and a sub-headline
// below it. The geometry is fixed when the card is built, from the theme's text size T:
// headline size H = 1.7 T, icon side 2 H + uiPadding at (0, 0), headline at (icon side, 0),
// sub-headline at (icon side, H + uiPadding), minimum height H + uiPadding + T + uiPadding.
class Card final : public QWidget {
 public:
  // overrideWidth, when given, is owned by the caller and read at every size query.
  Card(const QIcon& icon, const QString& headline, const QString& subHeadline,
       const float* overrideWidth = nullptr, QWidget* parent = nullptr);

  // The exact minimum size; minimumSizeHint rounds it up to whole pixels.
  QSizeF exactMinimumSize() const;
  QSize minimumSizeHint() const override;
  QSize sizeHint() const override;

  float headlineTextSize() const { return headlineSize_; }
  float subHeadlineTextSize() const { return textSize_; }
  bool headlineBold() const { return headlineFont_.bold(); }
  QRectF iconRect() const { return {0, 0, iconSize_, iconSize_}; }
  QPointF headlinePosition() const { return {iconSize_, 0}; }
  QPointF subHeadlinePosition() const { return {iconSize_, headlineSize_ + padding_}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QIcon icon_;
  QString headline_;
  QString subHeadline_;
  const float* overrideWidth_;
  float textSize_;
  float headlineSize_;
  float padding_;
  float iconSize_;
  QFont headlineFont_;
  QFont subHeadlineFont_;
  QColor textColor_;
};

}  // namespace halvorix::gui
