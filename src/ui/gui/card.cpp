/*
 * Measures and paints a header made of an icon and two lines of text. The constructor derives the
 * sizes, fonts and colour once, and the size queries and painting then share them. A later theme
 * change does not alter these stored values.
 */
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
  QFont font = themeFont(bold);
  font.setPixelSize(static_cast<int>(std::lround(size)));
  return font;
}

}  // namespace

// Members initialise in declaration order, so textSize_ has to come before headlineSize_, and both
// headlineSize_ and padding_ before iconSize_. If the text size were 10 and uiPadding 4, the
// headline would be 17 and the icon side 38.
Card::Card(const QIcon& icon, const QString& headline, const QString& subHeadline,
           const float* overrideWidth, QWidget* parent)
    : QWidget(parent),
      icon_(icon),
      headline_(headline),
      subHeadline_(subHeadline),
      overrideWidth_(overrideWidth),
      textSize_(themeSize(ThemeSize::Text)),
      headlineSize_(textSize_ * 1.7F),
      padding_(static_cast<float>(uiPadding)),
      iconSize_(2 * headlineSize_ + padding_),
      headlineFont_(textFont(headlineSize_, true)),
      subHeadlineFont_(textFont(textSize_, false)),
      textColor_(themeColor(ThemeColor::Foreground)) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSizeF Card::exactMinimumSize() const {
  const float height = headlineSize_ + padding_ + textSize_ + padding_;
  if (overrideWidth_ != nullptr) {
    // The override replaces the whole width, icon included, and the texts are not measured.
    return {*overrideWidth_, height};
  }
  const qreal textWidth = std::max(QFontMetricsF(headlineFont_).horizontalAdvance(headline_),
                                   QFontMetricsF(subHeadlineFont_).horizontalAdvance(subHeadline_));
  return {textWidth + iconSize_, height};
}

QSize Card::minimumSizeHint() const {
  const QSizeF size = exactMinimumSize();
  // Rounded up because truncation could cut off text: 120.2 becomes 121.
  return {static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height()))};
}

QSize Card::sizeHint() const { return minimumSizeHint(); }

void Card::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const qreal ratio = devicePixelRatioF();
  const int side = static_cast<int>(std::ceil(iconSize_ * ratio));
  // The null source rectangle selects the whole pixmap, whatever size the icon delivered.
  painter.drawPixmap(iconRect(), icon_.pixmap(side, side), QRectF());
  painter.setPen(textColor_);
  // A card narrower than its icon would otherwise give the text rectangles a negative width.
  const qreal textWidth = std::max<qreal>(qreal(width()) - qreal(iconSize_), 0);
  painter.setFont(headlineFont_);
  painter.drawText(QRectF(headlinePosition(), QSizeF(textWidth, headlineSize_ + padding_)),
                   Qt::AlignLeft | Qt::AlignTop, headline_);
  painter.setFont(subHeadlineFont_);
  painter.drawText(QRectF(subHeadlinePosition(), QSizeF(textWidth, textSize_ + padding_)),
                   Qt::AlignLeft | Qt::AlignTop, subHeadline_);
}

}  // namespace halvorix::gui
