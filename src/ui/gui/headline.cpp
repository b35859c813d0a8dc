/*
 * Paints a one-line title and tells layouts how much room it needs, measuring and drawing with the
 * same font and padding so that the two agree.
 */
#include "ui/gui/headline.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "ui/gui/theme.h"

namespace halvorix::gui {

Headline::Headline(const QString& headline, float sizeFactor, QWidget* parent)
    : QWidget(parent),
      headline_(headline),
      textSize_(themeSize(ThemeSize::Text) * sizeFactor),
      padding_(static_cast<float>(uiPadding)),
      font_(themeFont(true)),
      textColor_(themeColor(ThemeColor::Foreground)) {
  // Qt takes whole pixels here, while textSize_ keeps its fraction for the height: 22.5 gives a
  // 23-pixel font and a height of 38.5, hinted as 39.
  font_.setPixelSize(static_cast<int>(std::lround(textSize_)));
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSizeF Headline::exactMinimumSize() const {
  return {QFontMetricsF(font_).horizontalAdvance(headline_) + padding_, textSize_ + 16};
}

QSize Headline::minimumSizeHint() const {
  const QSizeF size = exactMinimumSize();
  return {static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height()))};
}

QSize Headline::sizeHint() const { return minimumSizeHint(); }

void Headline::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.setPen(textColor_);
  painter.setFont(font_);
  // Starting at padding_ and narrower by padding_, the rectangle ends at the widget's right edge;
  // at minimum width the text's full advance still fits.
  painter.drawText(QRectF(textPosition(), QSizeF(qreal(width()) - qreal(padding_), height())),
                   Qt::AlignLeft | Qt::AlignTop, headline_);
}

}  // namespace halvorix::gui
