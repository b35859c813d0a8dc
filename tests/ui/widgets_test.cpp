/*
 * Drives the number entry with synthetic keys and the clipboard, and checks the geometry of the
 * card and the headline against fixed numbers and Qt's font metrics. main creates the application
 * and installs the theme before any slot builds a widget. Each entry test starts from a new entry
 * made by entryWith, so no text carries over between rows. The clipboard is shared by the whole
 * process, so a test fills it before reading it.
 */
#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QtTest>
#include <memory>

#include "ui/gui/card.h"
#include "ui/gui/headline.h"
#include "ui/gui/numericalentry.h"
#include "ui/gui/theme.h"

using namespace halvorix::gui;

namespace {

// Types one character as a keyboard would, with its text.
void typeCharacter(QWidget* widget, const QString& text) {
  // With Key_unknown as the key, only the text tells the entry what was typed, which lets a row
  // send characters that have no key code of their own. sendEvent returns after delivery, so the
  // event can live on the stack and the caller can compare at once.
  QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
  QApplication::sendEvent(widget, &press);
}

// An entry holding text, with the cursor at its end, shown and focused.
std::unique_ptr<NumericalEntry> entryWith(const QString& text) {
  auto entry = std::make_unique<NumericalEntry>();
  entry->setText(text);
  entry->show();
  entry->setFocus();
  // Setting the position also drops any selection, so the next character is added to the text
  // instead of replacing it.
  entry->setCursorPosition(static_cast<int>(text.size()));
  return entry;
}

// The geometry is computed in 32-bit floats, as the sizes are given.
bool near(qreal actual, qreal expected) { return qAbs(actual - expected) < 1e-4; }
bool near(QPointF actual, QPointF expected) {
  return near(actual.x(), expected.x()) && near(actual.y(), expected.y());
}

}  // namespace

class WidgetsTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test calls this first, then runs the slot of the same name once for each row. The entry
  // starts as "5" with the cursor after it, so an accepted "7" gives "57" and a refused character
  // leaves "5".
  void typingAcceptsAsciiDigitsAndTheDecimalSeparator_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");
    QTest::newRow("digit") << "7"
                           << "57";
    QTest::newRow("zero") << "0"
                          << "50";
    QTest::newRow("letter") << "a"
                            << "5";
    QTest::newRow("minus") << "-"
                           << "5";
    QTest::newRow("plus") << "+"
                          << "5";
    QTest::newRow("point") << "."
                           << "5.";
    QTest::newRow("comma, as the decimal point") << ","
                                                 << "5.";
    QTest::newRow("blank") << " "
                           << "5";
    // QChar::isDigit() is true for this character and the next, so both rows fail if the entry
    // accepts whatever that function calls a digit.
    QTest::newRow("arabic-indic three") << QString(QChar(0x0663)) << "5";
    QTest::newRow("fullwidth one") << QString(QChar(0xFF11)) << "5";
  }
  void typingAcceptsAsciiDigitsAndTheDecimalSeparator() {
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    auto entry = entryWith("5");
    typeCharacter(entry.get(), typed);
    QCOMPARE(entry->text(), expected);
  }

  // The text passes through unfinished states such as "1." on the way to "1.5", and the entry must
  // keep them.
  void typingADecimalKeepsEveryCharacter() {
    auto entry = entryWith("");
    QTest::keyClicks(entry.get(), "1.5");
    QCOMPARE(entry->text(), QStringLiteral("1.5"));
    entry = entryWith("");
    QTest::keyClicks(entry.get(), "0,25");
    QCOMPARE(entry->text(), QStringLiteral("0.25"));
  }

  void editingKeysKeepWorking() {
    auto entry = entryWith("512");
    QTest::keyClick(entry.get(), Qt::Key_Backspace);
    QCOMPARE(entry->text(), QStringLiteral("51"));
    // Home puts the cursor before the "5", so Delete leaves "1". The cursor stays at the front, so
    // "9" and "8" go in before the "1" and the "x" is dropped.
    QTest::keyClick(entry.get(), Qt::Key_Home);
    QTest::keyClick(entry.get(), Qt::Key_Delete);
    QCOMPARE(entry->text(), QStringLiteral("1"));
    QTest::keyClicks(entry.get(), "9x8");
    QCOMPARE(entry->text(), QStringLiteral("981"));
  }

  // The clipboard text must be a number from its first character to its last, and is then inserted
  // at the cursor. It is judged apart from the text already there: "-3" is accepted although the
  // result "5-3" is no number. Signs and exponents, refused when typed, are accepted here.
  void pasteNeedsAWholeNumber_data() {
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("expected");
    QTest::newRow("digits") << "12"
                            << "512";
    QTest::newRow("decimal") << "1.5"
                             << "51.5";
    QTest::newRow("negative") << "-3"
                              << "5-3";
    QTest::newRow("explicit plus") << "+5"
                                   << "5+5";
    QTest::newRow("exponent") << "1e3"
                              << "51e3";
    QTest::newRow("trailing letter") << "12a"
                                     << "5";
    QTest::newRow("leading blank") << " 12"
                                   << "5";
    QTest::newRow("line break") << "12\n"
                                << "5";
    QTest::newRow("empty") << ""
                           << "5";
    QTest::newRow("two signs") << "+-3"
                               << "5";
    // The largest double is about 1.8e308, so this is well formed but out of range.
    QTest::newRow("beyond double") << "1e400"
                                   << "5";
    QTest::newRow("words") << "twelve"
                           << "5";
  }
  void pasteNeedsAWholeNumber() {
    QFETCH(QString, clipboard);
    QFETCH(QString, expected);
    QGuiApplication::clipboard()->setText(clipboard);
    auto entry = entryWith("5");
    QTest::keyClick(entry.get(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(entry->text(), expected);
  }

  // The steps build on each other: the selection made by Ctrl+A is what Ctrl+C copies and Ctrl+X
  // removes, and a single Ctrl+Z must bring the whole text back.
  void otherShortcutsAreStandard() {
    auto entry = entryWith("512");
    QTest::keyClick(entry.get(), Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(entry->selectedText(), QStringLiteral("512"));
    QTest::keyClick(entry.get(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("512"));
    QTest::keyClick(entry.get(), Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(entry->text(), QString());
    QTest::keyClick(entry.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(entry->text(), QStringLiteral("512"));
  }

  void cardGeometry() {
    auto card = std::make_unique<Card>(themeIcon(ThemeIcon::File), QStringLiteral("SQL File"),
                                       QStringLiteral("The SQL file to split."));
    QVERIFY(near(card->headlineTextSize(), 23.8));
    QVERIFY(card->headlineBold());
    QCOMPARE(card->subHeadlineTextSize(), 14.0F);
    QVERIFY(near(card->iconRect().topLeft(), QPointF(0, 0)));
    QVERIFY(near(card->iconRect().width(), 55.6));
    QVERIFY(near(card->iconRect().height(), 55.6));
    QVERIFY(near(card->headlinePosition(), QPointF(55.6, 0)));
    // The expected numbers add up: 31.8 is the headline's 23.8 plus the padding of 8, and the
    // minimum height of 53.8 is 31.8 plus the sub-headline's 14 plus 8 again. That is less than
    // the icon's 55.6.
    QVERIFY(near(card->subHeadlinePosition(), QPointF(55.6, 31.8)));
    const QSizeF minimum = card->exactMinimumSize();
    QVERIFY(near(minimum.height(), 53.8));
    // The hint is in whole pixels and rounds up, so 53.8 becomes 54 and the hint is never smaller
    // than the exact size.
    QCOMPARE(card->minimumSizeHint(), QSize(qCeil(minimum.width()), 54));

    // The wider of the two texts, plus the icon.
    QFont headlineFont = themeFont(true);
    // QFont takes whole pixel sizes, so the 23.8 headline is measured at 24.
    headlineFont.setPixelSize(24);
    const qreal textWidth =
        std::max(QFontMetricsF(headlineFont).horizontalAdvance(QStringLiteral("SQL File")),
                 QFontMetricsF(themeFont(false))
                     .horizontalAdvance(QStringLiteral("The SQL file to split.")));
    QVERIFY(near(minimum.width(), textWidth + 55.6));
  }

  void cardOverrideWidthIsReadAtEveryQuery() {
    // The card is given this variable's address. Declared before the card, it is destroyed after
    // it, so the pointer stays valid for the card's whole life.
    float width = 300;
    auto card = std::make_unique<Card>(
        themeIcon(ThemeIcon::Copy), QStringLiteral("Splitting"),
        QStringLiteral("A sub-headline far longer than three hundred units of width, "
                       "which the override hides"),
        &width);
    QCOMPARE(card->exactMinimumSize().width(), 300.0);
    // No call tells the card about the change, so the next query passes only if it reads the
    // variable again. 120.5 is exact in a float, and the whole-pixel hint rounds it up to 121.
    width = 120.5F;
    QCOMPARE(card->exactMinimumSize().width(), 120.5);
    QCOMPARE(card->minimumSizeHint().width(), 121);
    QVERIFY(near(card->exactMinimumSize().height(), 53.8));
  }

  void headline() {
    auto headline = std::make_unique<Headline>(QStringLiteral("Halvorix"), 3);
    QCOMPARE(headline->textSize(), 42.0F);
    QVERIFY(headline->bold());
    QCOMPARE(headline->textPosition(), QPointF(8, 0));
    QFont font = themeFont(true);
    font.setPixelSize(42);
    // The width is the text's advance plus the 8 to its left; the height of 58 equals the text
    // size of 42 plus 8 twice.
    QCOMPARE(headline->exactMinimumSize(),
             QSizeF(QFontMetricsF(font).horizontalAdvance(QStringLiteral("Halvorix")) + 8, 58));
  }
};

// Written out in place of QTEST_MAIN to install the theme once the application exists and before
// the first slot runs. The result of qExec becomes the exit code, which is not zero when a test
// fails.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  installTheme(app);  // the widgets take their sizes from the theme
  WidgetsTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "widgets_test.moc"
