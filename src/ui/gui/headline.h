#pragma once

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QWidget>

namespace halvorix::gui {

// A bold title at sizeFactor times the theme's text size, drawn at (uiPadding, 0). Minimum size:
// the text's width plus uiPadding, by the text size plus 16.
class Headline final : public QWidget {
 public:
  Headline(const QString& headline, float sizeFactor, QWidget* parent = nullptr);

  // The exact minimum size; minimumSizeHint rounds it up to whole pixels.
  QSizeF exactMinimumSize() const;
  QSize minimumSizeHint() const override;
  QSize sizeHint() const override;

  float textSize() const { return textSize_; }
  bool bold() const { return font_.bold(); }
  QPointF textPosition() const { return {static_cast<qreal>(padding_), 0}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString headline_;
  float textSize_;
  float padding_;
  QFont font_;
  QColor textColor_;
};

}  // namespace halvorix::gui
