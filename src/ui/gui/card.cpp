#include "ui/gui/card.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "ui/gui/theme.h"

namespace halvorix::gui {

namespace {

// A font of the application's family at a size in device-independent pixels. Qt takes whole
// pixel sizes; the geometry keeps the exact size.
QFont textFont(float size, bool bold) {
  QFont font = ThemeFont(bold);
  font.setPixelSize(static_cast<int>(std::lround(size)));
  return font;
}

}  // namespace

Card::Card(const QIcon& icon_, const QString& headline_, const QString& subHeadline_,
           const float* overrideWidth_, QWidget* parent)
    : QWidget(parent),
      icon(icon_),
      headline(headline_),
      subHeadline(subHeadline_),
      overrideWidth(overrideWidth_),
      textSize(ThemeSize(themeSizeNameText)),
      headlineSize(textSize * 1.7F),
      padding(static_cast<float>(uiPadding)),
      iconSize(2 * headlineSize + padding),
      headlineFont(textFont(headlineSize, true)),
      subHeadlineFont(textFont(textSize, false)),
      textColor(ThemeColor(themeColorNameForeground, themeVariantDark)) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSizeF Card::MinimumSize() const {
  const float height = headlineSize + padding + textSize + padding;
  if (overrideWidth != nullptr) {
    return {*overrideWidth, height};
  }
  const qreal textWidth = std::max(QFontMetricsF(headlineFont).horizontalAdvance(headline),
                                   QFontMetricsF(subHeadlineFont).horizontalAdvance(subHeadline));
  return {textWidth + iconSize, height};
}

QSize Card::minimumSizeHint() const {
  const QSizeF size = MinimumSize();
  return {static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height()))};
}

QSize Card::sizeHint() const { return minimumSizeHint(); }

void Card::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF iconRect = IconRect();
  const qreal ratio = devicePixelRatioF();
  const int side = static_cast<int>(std::ceil(iconSize * ratio));
  painter.drawPixmap(iconRect, icon.pixmap(side, side), QRectF());
  painter.setPen(textColor);
  const qreal textWidth = std::max<qreal>(qreal(width()) - qreal(iconSize), 0);
  painter.setFont(headlineFont);
  painter.drawText(QRectF(HeadlinePosition(), QSizeF(textWidth, headlineSize + padding)),
                   Qt::AlignLeft | Qt::AlignTop, headline);
  painter.setFont(subHeadlineFont);
  painter.drawText(QRectF(SubHeadlinePosition(), QSizeF(textWidth, textSize + padding)),
                   Qt::AlignLeft | Qt::AlignTop, subHeadline);
}

Card* NewCard(const QIcon& icon, const QString& headline, const QString& subHeadline,
              const float* overrideWidth, QWidget* parent) {
  return new Card(icon, headline, subHeadline, overrideWidth, parent);
}

}  // namespace halvorix::gui
