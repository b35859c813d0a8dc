#pragma once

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
       const float* overrideWidth, QWidget* parent = nullptr);

  // The exact minimum size; minimumSizeHint rounds it up to whole pixels.
  QSizeF MinimumSize() const;
  QSize minimumSizeHint() const override;
  QSize sizeHint() const override;

  float HeadlineTextSize() const { return headlineSize; }
  float SubHeadlineTextSize() const { return textSize; }
  bool HeadlineBold() const { return headlineFont.bold(); }
  QRectF IconRect() const { return {0, 0, iconSize, iconSize}; }
  QPointF HeadlinePosition() const { return {iconSize, 0}; }
  QPointF SubHeadlinePosition() const { return {iconSize, headlineSize + padding}; }
  QString HeadlineText() const { return headline; }
  QString SubHeadlineText() const { return subHeadline; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QIcon icon;
  QString headline;
  QString subHeadline;
  const float* overrideWidth;
  float textSize;
  float headlineSize;
  float padding;
  float iconSize;
  QFont headlineFont;
  QFont subHeadlineFont;
  QColor textColor;
};

Card* NewCard(const QIcon& icon, const QString& headline, const QString& subHeadline,
              const float* overrideWidth, QWidget* parent = nullptr);

}  // namespace halvorix::gui
