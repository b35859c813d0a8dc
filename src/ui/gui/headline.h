#pragma once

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

  QSizeF MinimumSize() const;
  QSize minimumSizeHint() const override;
  QSize sizeHint() const override;

  float TextSize() const { return textSize; }
  bool Bold() const { return font.bold(); }
  QPointF TextPosition() const { return {static_cast<qreal>(padding), 0}; }
  QString Text() const { return headline; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString headline;
  float textSize;
  float padding;
  QFont font;
  QColor textColor;
};

Headline* NewHeadline(const QString& headline, float sizeFactor, QWidget* parent = nullptr);

}  // namespace halvorix::gui
