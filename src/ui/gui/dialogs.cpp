/*
 * Logs an error before deciding whether to show it, so that cancellations leave a trace too.
 */
#include "ui/gui/dialogs.h"

#include <QDebug>

namespace halvorix::gui {

void Dialogs::showError(const Error& err, QWidget* parent) {
  qCritical().noquote() << "Error:" << QString::fromStdString(err.message());
  if (err.code() != Errc::Canceled) {
    showErrorDialog(err, parent);
  }
}

}  // namespace halvorix::gui
