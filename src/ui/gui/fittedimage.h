#pragma once

#include <QPixmap>
#include <QSize>
#include <QString>
#include <QWidget>

namespace halvorix::gui {

// An image drawn inside its area with its aspect ratio kept, centred.
class FittedImage final : public QWidget {
 public:
  FittedImage(const QString& resource, QSize minimum, QWidget* parent = nullptr);
  QSize minimumSizeHint() const override { return minimum_; }
  QSize sizeHint() const override { return minimum_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPixmap image_;
  QSize minimum_;
};

}  // namespace halvorix::gui
