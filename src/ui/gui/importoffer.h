#pragma once

#include <QPointer>
#include <QString>

class QWidget;

namespace halvorix::gui {

class Dialogs;
class ImportDialog;

// What the window offers of the import: the import dialog for a folder's set (the results page's
// "Import…"), and at the start of a session, the import an earlier session left unfinished.
class ImportOffer final {
 public:
  ImportOffer(Dialogs& dialogs, QWidget& window);

  // Opens the import dialog for the set in `folder`, or brings the one open for it forward.
  ImportDialog* open(const QString& folder);
  // When an import was started and did not finish, and its set still has parts to send: asks
  // whether to go on with it, and if so opens the dialog and goes on (at once, when the keyring
  // keeps the password; else once it is typed).
  void offerToResume();
  // The dialog open, if any.
  ImportDialog* dialog() const;

 private:
  Dialogs& dialogs_;
  QWidget& window_;
  QPointer<ImportDialog> dialog_;
};

}  // namespace halvorix::gui
