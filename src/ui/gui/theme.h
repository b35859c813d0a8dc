#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPalette>
#include <QProxyStyle>

class QApplication;

namespace halvorix::gui {

// The accent colour, also the colour of links.
inline constexpr QRgb primaryColor = qRgba(0x00, 0xA5, 0xED, 0xFF);
// The gap between the children of every layout, and inside the custom widgets.
inline constexpr int uiPadding = 8;

enum class ThemeColor {
  Primary,
  Hyperlink,
  Foreground,
  Disabled,
  Background,
  Button,
  InputBackground,
  Shadow,
};

enum class ThemeSize {
  Padding,
  Text,
};

enum class ThemeIcon {
  File,
  Folder,
  Grid,
  Copy,
};

// The theme's lookups. Pure: the answer depends on the argument alone. The window is dark
// whatever the system prefers.
QColor themeColor(ThemeColor color);
float themeSize(ThemeSize size);
// The application's font for the standard text size, bold when asked.
QFont themeFont(bool bold);
QIcon themeIcon(ThemeIcon icon);
// The palette the widgets draw with, built from themeColor.
QPalette themePalette();

// Fusion with the theme's layout gaps. Install it with installTheme before building widgets.
class Theme final : public QProxyStyle {
 public:
  Theme();
  int pixelMetric(PixelMetric metric, const QStyleOption* option,
                  const QWidget* widget) const override;
  // Fusion's check box, with an edge that stands out from the dark window even when unchecked.
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
};

// Makes Theme, its palette and its font the application's, for every widget built afterwards.
void installTheme(QApplication& app);

}  // namespace halvorix::gui
