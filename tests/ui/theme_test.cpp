/*
 * Checks the theme's colours, sizes, fonts and icons, first as the lookup functions return them
 * and then as they reach the application through installTheme. QTEST_MAIN creates the one
 * QApplication the slots share. Style, palette and font belong to that application, so a slot that
 * depends on them installs the theme itself and can also be run alone.
 */
#include <QApplication>
#include <QCheckBox>
#include <QFont>
#include <QPalette>
#include <QStyle>
#include <QStyleOptionButton>
#include <QVBoxLayout>
#include <QWidget>
#include <QtTest>
#include <algorithm>

#include "ui/gui/theme.h"

using namespace halvorix::gui;

class ThemeTest : public QObject {
  Q_OBJECT

 private slots:
  void accentIsFixed() {
    const QColor expected(0x00, 0xA5, 0xED, 0xFF);
    QCOMPARE(themeColor(ThemeColor::Primary), expected);
    QCOMPARE(themeColor(ThemeColor::Hyperlink), expected);
    // fromRgba reads a number laid out as 0xAARRGGBB, so only 0xFF00A5ED passes here, while the
    // constructor above takes alpha last.
    QCOMPARE(QColor::fromRgba(primaryColor), expected);
  }

  // Lightness runs from 0 to 255, so these bounds keep text and background at least 142 steps
  // apart.
  void coloursAreDark() {
    // Dark: light text on a dark background.
    QVERIFY(themeColor(ThemeColor::Background).lightness() < 60);
    QVERIFY(themeColor(ThemeColor::Foreground).lightness() > 200);
  }

  void sizes() {
    QCOMPARE(themeSize(ThemeSize::Padding), 8.0F);
    QCOMPARE(themeSize(ThemeSize::Text), 14.0F);
    // pixelSize() is -1 for a font sized in points, so this also requires the size to be set in
    // pixels.
    QCOMPARE(themeFont(false).pixelSize(), 14);
    QVERIFY(themeFont(true).bold());
  }

  void installedOnTheApplication() {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    installTheme(*app);
    const auto* theme = dynamic_cast<const Theme*>(QApplication::style());
    QVERIFY(theme != nullptr);
    QCOMPARE(theme->baseStyle()->name(), QStringLiteral("fusion"));
    const QPalette palette = QApplication::palette();
    QCOMPARE(palette.color(QPalette::Highlight), QColor::fromRgba(primaryColor));
    QCOMPARE(palette.color(QPalette::Link), QColor::fromRgba(primaryColor));
    QCOMPARE(palette.color(QPalette::WindowText), themeColor(ThemeColor::Foreground));
    QCOMPARE(palette.color(QPalette::Window), themeColor(ThemeColor::Background));
    QCOMPARE(QApplication::font().pixelSize(), 14);

    // Every layout separates its children, and insets a window's content, by the padding.
    QWidget window;
    // Nothing is set on the layout, so its spacing and margins come from the installed style.
    auto* layout = new QVBoxLayout(&window);
    QCOMPARE(layout->spacing(), uiPadding);
    QCOMPARE(layout->contentsMargins(), QMargins(8, 8, 8, 8));
  }

  // An unchecked box must be seen on the dark window: its edge stands out from the background.
  void checkBoxIsVisibleUnchecked_data() {
    QTest::addColumn<bool>("checked");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("unchecked") << false << true;
    QTest::newRow("checked") << true << true;
    QTest::newRow("unchecked, disabled") << false << false;
  }
  void checkBoxIsVisibleUnchecked() {
    QFETCH(bool, checked);
    QFETCH(bool, enabled);
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    installTheme(*app);
    QCheckBox box(QStringLiteral("Compress parts (gzip)"));
    box.setChecked(checked);
    box.setEnabled(enabled);
    // The box is never shown or laid out, so it needs a size that holds the indicator before it is
    // grabbed.
    box.resize(box.sizeHint());
    const QImage image = box.grab().toImage();
    QStyleOptionButton option;
    option.initFrom(&box);
    const QRect indicator =
        box.style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, &box);
    const int background = themeColor(ThemeColor::Background).lightness();
    int brightest = 0;
    for (int x = indicator.left(); x <= indicator.right(); ++x) {
      for (int y = indicator.top(); y <= indicator.bottom(); ++y) {
        brightest = std::max(brightest, image.pixelColor(x, y).lightness());
      }
    }
    // A disabled box may be fainter: on a background of lightness 30, the brightest indicator
    // pixel must reach 100 when enabled but only 70 when disabled.
    QVERIFY2(brightest - background >= (enabled ? 70 : 40),
             qPrintable(QStringLiteral("edge %1, background %2").arg(brightest).arg(background)));
  }

  void iconsAreDrawn() {
    for (const ThemeIcon icon :
         {ThemeIcon::File, ThemeIcon::Folder, ThemeIcon::Grid, ThemeIcon::Copy}) {
      const QImage image = themeIcon(icon).pixmap(64, 64).toImage();
      // A fully transparent image is not null either, so the more opaque pixels are counted too.
      // At one pixel per unit the image has 4096, and over 400 is about a tenth.
      QVERIFY(!image.isNull());
      int opaque = 0;
      for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
          opaque += qAlpha(image.pixel(x, y)) > 128 ? 1 : 0;
        }
      }
      QVERIFY2(opaque > 400, qPrintable(QString::number(opaque)));
    }
  }
};

QTEST_MAIN(ThemeTest)
#include "theme_test.moc"
