/*
 * Wraps Qt's event delivery so that an exception from a handler becomes a logged message, also
 * passed to the callback when one is set.
 */
#include "ui/gui/guardedapplication.h"

#include <QtGlobal>
#include <exception>

namespace halvorix::gui {

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
  QString what;
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    what = QString::fromUtf8(e.what());
  } catch (...) {
    what = QStringLiteral("an unknown error");
  }
  const QString text =
      QStringLiteral(
          "Something went wrong that Halvorix did not expect: %1. The window goes on; "
          "if it happens again, please report it.")
          .arg(what);
  qCritical("%s", qUtf8Printable(text));
  if (onFailure_) {
    onFailure_(text);
  }
  // Reports the event as unhandled; returning normally lets the event loop continue.
  return false;
}

}  // namespace halvorix::gui
