/*
 * Logs errors, shows those that are not cancellations, and creates the keyring on first use.
 */
#include "ui/gui/dialogs.h"

#include <QDebug>

#include "ui/gui/keyring.h"

namespace halvorix::gui {

void Dialogs::showError(const Error& err, QWidget* parent) {
  qCritical().noquote() << "Error:" << QString::fromStdString(err.message());
  if (err.code() != Errc::Canceled) {
    showErrorDialog(err, parent);
  }
}

// Defined here because destroying keyring_ needs the complete Keyring type.
Dialogs::Dialogs() = default;
Dialogs::~Dialogs() = default;

Keyring& Dialogs::keyring() {
  if (!keyring_) keyring_ = desktopKeyring();
  return *keyring_;
}

}  // namespace halvorix::gui
