/*
 * Scales an image to the widget's current size at each paint.
 */
#include "ui/gui/fittedimage.h"

#include <QPainter>

namespace halvorix::gui {

FittedImage::FittedImage(const QString& resource, QSize minimum, QWidget* parent)
    : QWidget(parent), image_(resource), minimum_(minimum) {}

void FittedImage::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  QSizeF size = image_.size();
  // Gives the largest size that fits: a 200 by 100 image in a 100 by 100 widget becomes 100 by 50,
  // drawn from (0, 25).
  size.scale(QSizeF(this->size()), Qt::KeepAspectRatio);
  const QPointF topLeft((width() - size.width()) / 2, (height() - size.height()) / 2);
  painter.drawPixmap(QRectF(topLeft, size), image_, QRectF(image_.rect()));
}

}  // namespace halvorix::gui
