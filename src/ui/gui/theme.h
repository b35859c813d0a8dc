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

enum themeVariant : int { themeVariantLight, themeVariantDark };

enum themeColorName : int {
  themeColorNamePrimary,
  themeColorNameHyperlink,
  themeColorNameForeground,
  themeColorNameDisabled,
  themeColorNameBackground,
  themeColorNameButton,
  themeColorNameInputBackground,
  themeColorNameShadow,
};

enum themeSizeName : int {
  themeSizeNamePadding,
  themeSizeNameInnerPadding,
  themeSizeNameText,
};

enum themeIconName : int {
  themeIconNameFile,
  themeIconNameFolder,
  themeIconNameGrid,
  themeIconNameCopy,
};

// The theme's lookups. Pure: the answer depends on the arguments alone, and the variant is
// ignored except by the accent, so the window is dark whatever the system prefers.
QColor ThemeColor(themeColorName name, themeVariant variant);
float ThemeSize(themeSizeName name);
// The application's font for the standard text size, bold when asked.
QFont ThemeFont(bool bold);
QIcon ThemeIcon(themeIconName name);
// The palette the widgets draw with, built from ThemeColor.
QPalette ThemePalette();

// Fusion with the theme's layout gaps. Install it with InstallTheme before building widgets.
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
void InstallTheme(QApplication& app);

}  // namespace halvorix::gui
