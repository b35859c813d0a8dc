#include "ui/gui/headline.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "ui/gui/theme.h"

namespace halvorix::gui {

Headline::Headline(const QString& headline_, float sizeFactor, QWidget* parent)
    : QWidget(parent),
      headline(headline_),
      textSize(ThemeSize(themeSizeNameText) * sizeFactor),
      padding(static_cast<float>(uiPadding)),
      font(ThemeFont(true)),
      textColor(ThemeColor(themeColorNameForeground, themeVariantDark)) {
  font.setPixelSize(static_cast<int>(std::lround(textSize)));
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSizeF Headline::MinimumSize() const {
  return {QFontMetricsF(font).horizontalAdvance(headline) + padding, textSize + 16};
}

QSize Headline::minimumSizeHint() const {
  const QSizeF size = MinimumSize();
  return {static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height()))};
}

QSize Headline::sizeHint() const { return minimumSizeHint(); }

void Headline::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.setPen(textColor);
  painter.setFont(font);
  painter.drawText(QRectF(TextPosition(), QSizeF(qreal(width()) - qreal(padding), height())),
                   Qt::AlignLeft | Qt::AlignTop, headline);
}

Headline* NewHeadline(const QString& headline, float sizeFactor, QWidget* parent) {
  return new Headline(headline, sizeFactor, parent);
}

}  // namespace halvorix::gui
