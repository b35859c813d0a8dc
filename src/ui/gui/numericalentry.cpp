#include "ui/gui/numericalentry.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <charconv>
#include <string_view>
#include <system_error>

namespace halvorix::gui {

namespace {

// Whether text, all of it and nothing around it, is a double in range ("12", "-3", "1.5", "+5",
// "1e3", "inf"). Independent of the C locale.
bool isFloat64(std::string_view text) {
  // from_chars takes no leading "+", which the usual text-to-double conversions allow.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
      return false;
    }
  }
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end && !text.empty();
}

}  // namespace

NumericalEntry::NumericalEntry(QWidget* parent) : QLineEdit(parent) {}

void NumericalEntry::setUnit(const QString& unit) {
  if (unit_ == nullptr) {
    unit_ = new QLabel(this);
    unit_->setObjectName(QStringLiteral("labelSizeUnit"));
    unit_->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  unit_->setText(unit);
  const int width = fontMetrics().horizontalAdvance(unit) + fontMetrics().averageCharWidth();
  setTextMargins(0, 0, width, 0);
  resizeEvent(nullptr);
}

void NumericalEntry::resizeEvent(QResizeEvent* event) {
  if (event != nullptr) {
    QLineEdit::resizeEvent(event);
  }
  if (unit_ != nullptr) {
    const int width = textMargins().right();
    unit_->setGeometry(this->width() - width - 2, 0, width, height());
  }
}

void NumericalEntry::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Paste)) {
    const QString pasted = QGuiApplication::clipboard()->text();
    if (isFloat64(pasted.toStdString())) {
      QLineEdit::keyPressEvent(event);
    } else {
      refused(pasted);
    }
    return;
  }
  // QLineEdit inserts no text for a key pressed with Control alone: those are its shortcuts.
  const auto held = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  const QString text = event->text();
  const bool typed = !text.isEmpty() && text.front().isPrint() && held != Qt::ControlModifier;
  if (typed) {
    QString accepted = text;
    for (QChar& c : accepted) {
      if (c == QLatin1Char(',')) {
        c = QLatin1Char('.');  // the decimal comma of many locales
      } else if ((c < QLatin1Char('0') || c > QLatin1Char('9')) && c != QLatin1Char('.')) {
        refused(text);
        return;
      }
    }
    if (accepted != text) {
      QKeyEvent point(event->type(), event->key(), event->modifiers(), accepted,
                      event->isAutoRepeat(), static_cast<ushort>(event->count()));
      QLineEdit::keyPressEvent(&point);
      event->setAccepted(point.isAccepted());
      return;
    }
  }
  QLineEdit::keyPressEvent(event);
}

}  // namespace halvorix::gui
