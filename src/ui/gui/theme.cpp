/*
 * Defines the application's look in one place: colours, sizes, font, drawn icons, palette and
 * widget style. The colour table feeds the icons, the palette and the check box edge, so a colour
 * changed there changes in all of them. Theme wraps Qt's Fusion style and overrides just the
 * layout spacing and that edge. installTheme puts style, palette and font on the application.
 */
#include "ui/gui/theme.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyleFactory>
#include <QStyleOption>

namespace halvorix::gui {

QColor themeColor(ThemeColor color) {
  switch (color) {
    case ThemeColor::Primary:
    case ThemeColor::Hyperlink:
      // fromRgba also takes the alpha from the constant, so a value without its alpha byte would
      // be invisible.
      return QColor::fromRgba(primaryColor);
    case ThemeColor::Foreground:
      return QColor(0xF3, 0xF3, 0xF3);
    case ThemeColor::Disabled:
      return QColor(0x78, 0x7A, 0x7E);
    case ThemeColor::Background:
      return QColor(0x1F, 0x21, 0x24);
    case ThemeColor::Button:
      return QColor(0x36, 0x39, 0x3E);
    case ThemeColor::InputBackground:
      return QColor(0x2B, 0x2E, 0x33);
    case ThemeColor::Shadow:
      // The last value is the alpha: 0x66 is 102 of 255, or 40% opaque.
      return QColor(0x00, 0x00, 0x00, 0x66);
  }
  // Reached for a value that no case names, which then shows as the foreground colour.
  return QColor(0xF3, 0xF3, 0xF3);
}

float themeSize(ThemeSize size) {
  switch (size) {
    case ThemeSize::Padding:
      return static_cast<float>(uiPadding);
    case ThemeSize::Text:
      return 14.0F;
  }
  return 0.0F;
}

QFont themeFont(bool bold) {
  QFont font;
  // Set in pixels, so the size does not depend on the platform's ratio of points to pixels.
  font.setPixelSize(static_cast<int>(themeSize(ThemeSize::Text)));
  font.setBold(bold);
  return font;
}

// The icons are drawn here, in the text colour, so that they are the same on every platform.
QIcon themeIcon(ThemeIcon icon) {
  // The coordinates below are written for a square of 128 pixels, so changing side alone would
  // crop the icons or leave them off centre. QPixmap needs the application object to exist first.
  constexpr int side = 128;
  QPixmap pixmap(side, side);
  // A new pixmap's content is undefined until it is filled.
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(themeColor(ThemeColor::Foreground));
  // A page whose top right corner is folded over, top left at (x, y).
  auto page = [&p](qreal x, qreal y, qreal w, qreal h) {
    // For the File icon w is 72 and the fold 25.92, so the slanted edge runs from (74.08, 12) to
    // (100, 37.92).
    const qreal fold = w * 0.36;
    QPainterPath body;
    body.moveTo(x, y);
    body.lineTo(x + w - fold, y);
    body.lineTo(x + w, y + fold);
    body.lineTo(x + w, y + h);
    body.lineTo(x, y + h);
    body.closeSubpath();
    p.drawPath(body);
    // The fold: a thin cut along the folded corner's two inner edges.
    p.save();
    // Clear erases whatever the pen covers to transparent, so the pen's width matters but its
    // black does not. Without the restore below, the outline that Copy draws next would erase too.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.setPen(QPen(Qt::black, 7, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.drawPolyline(QPolygonF(
        {QPointF(x + w - fold, y), QPointF(x + w - fold, y + fold), QPointF(x + w, y + fold)}));
    p.restore();
  };
  switch (icon) {
    case ThemeIcon::File:
      page(28, 12, 72, 104);
      break;
    case ThemeIcon::Folder: {
      QPainterPath path;
      path.moveTo(10, 28);
      path.lineTo(50, 28);
      path.lineTo(62, 40);
      path.lineTo(118, 40);
      path.lineTo(118, 104);
      path.lineTo(10, 104);
      path.closeSubpath();
      p.drawPath(path);
      break;
    }
    case ThemeIcon::Grid:
      for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
          // Cells of 28 every 34 pixels start at 16, 50 and 84 and end at 112, which leaves gaps
          // of 6 and the same margin of 16 on both sides.
          p.drawRoundedRect(QRectF(16 + col * 34, 16 + row * 34, 28, 28), 3, 3);
        }
      }
      break;
    case ThemeIcon::Copy: {
      // The front page begins at (44, 30); the sheet behind it is only a line along its left and
      // top edges, at x 26 and y 10, far enough out to leave a gap.
      page(44, 30, 64, 90);
      p.setBrush(Qt::NoBrush);
      p.setPen(QPen(themeColor(ThemeColor::Foreground), 9));
      p.drawPolyline(QPolygonF({QPointF(26, 96), QPointF(26, 10), QPointF(86, 10)}));
      break;
    }
  }
  return QIcon(pixmap);
}

QPalette themePalette() {
  QPalette palette;
  palette.setColor(QPalette::Window, themeColor(ThemeColor::Background));
  palette.setColor(QPalette::WindowText, themeColor(ThemeColor::Foreground));
  palette.setColor(QPalette::Base, themeColor(ThemeColor::InputBackground));
  palette.setColor(QPalette::AlternateBase, themeColor(ThemeColor::Button));
  palette.setColor(QPalette::Text, themeColor(ThemeColor::Foreground));
  palette.setColor(QPalette::PlaceholderText, themeColor(ThemeColor::Disabled));
  palette.setColor(QPalette::Button, themeColor(ThemeColor::Button));
  palette.setColor(QPalette::ButtonText, themeColor(ThemeColor::Foreground));
  palette.setColor(QPalette::BrightText, Qt::white);
  palette.setColor(QPalette::ToolTipBase, themeColor(ThemeColor::Button));
  palette.setColor(QPalette::ToolTipText, themeColor(ThemeColor::Foreground));
  palette.setColor(QPalette::Highlight, themeColor(ThemeColor::Primary));
  palette.setColor(QPalette::HighlightedText, Qt::white);
  palette.setColor(QPalette::Link, themeColor(ThemeColor::Hyperlink));
  palette.setColor(QPalette::LinkVisited, themeColor(ThemeColor::Hyperlink));
  palette.setColor(QPalette::Shadow, themeColor(ThemeColor::Shadow));
  // lighter(130) makes a colour 30% brighter and darker(130) divides its brightness by 1.3, so
  // these bevel shades follow the base colours.
  palette.setColor(QPalette::Light, themeColor(ThemeColor::Button).lighter(130));
  palette.setColor(QPalette::Midlight, themeColor(ThemeColor::Button).lighter(115));
  palette.setColor(QPalette::Mid, themeColor(ThemeColor::Background).lighter(130));
  palette.setColor(QPalette::Dark, themeColor(ThemeColor::Background).darker(130));
  // The calls above set a role for every colour group at once, so the disabled colours have to be
  // set after them or they would be overwritten.
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    palette.setColor(QPalette::Disabled, role, themeColor(ThemeColor::Disabled));
  }
  palette.setColor(QPalette::Disabled, QPalette::Button, themeColor(ThemeColor::Background));
  return palette;
}

// Naming Fusion, not the platform's default style, gives the same base everywhere; QProxyStyle
// takes ownership of it.
Theme::Theme() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

// Gives layouts the theme's padding as their default spacing and margins. A layout that sets its
// own margins keeps them, and other metrics come from Fusion.
int Theme::pixelMetric(PixelMetric metric, const QStyleOption* option,
                       const QWidget* widget) const {
  switch (metric) {
    case PM_LayoutHorizontalSpacing:
    case PM_LayoutVerticalSpacing:
    case PM_LayoutLeftMargin:
    case PM_LayoutTopMargin:
    case PM_LayoutRightMargin:
    case PM_LayoutBottomMargin:
      return uiPadding;
    default:
      return QProxyStyle::pixelMetric(metric, option, widget);
  }
}

void Theme::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                          const QWidget* widget) const {
  // Fusion paints first, since it would otherwise cover the edge drawn below.
  QProxyStyle::drawPrimitive(element, option, painter, widget);
  if (element != PE_IndicatorCheckBox) {
    return;
  }
  // Fusion draws the edge a little darker than the window, which on a dark window is no edge.
  const bool enabled = (option->state & State_Enabled) != 0;
  painter->save();
  // Without antialiasing the thin line stays sharp.
  painter->setRenderHint(QPainter::Antialiasing, false);
  painter->setBrush(Qt::NoBrush);
  // A disabled box gets a dimmer edge: the button colour's brightest channel, 62, times 1.4 is
  // about 87, against 126 when enabled.
  painter->setPen(enabled ? themeColor(ThemeColor::Disabled)
                          : themeColor(ThemeColor::Button).lighter(140));
  // A one-pixel pen draws a rectangle one pixel wider and higher than its size, so a 13 by 13 box
  // needs 12 by 12 to stay inside.
  painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
  painter->restore();
}

void installTheme(QApplication& app) {
  app.setStyle(new Theme);  // the application takes ownership
  app.setPalette(themePalette());
  app.setFont(themeFont(false));
}

}  // namespace halvorix::gui
