#pragma once

#include <QSettings>
#include <QString>
#include <optional>

namespace halvorix::gui {

// What the window knows of an import, to offer it again: where the set is and where it went.
// Never a password: that is in the desktop's keyring, when the user asked for it.
struct ImportChoices {
  QString folder;
  QString setName;
  QString address;
  QString tool;  // "phpmyadmin", "adminer", or "" for the one the login page shows
  QString user;
  QString database;
  bool rememberPassword = false;
  // The SHA-256 fingerprint of the server's own certificate, for one no authority signed ("" for
  // none): not a secret.
  QString pin;
};

// The import the window last started, kept until it finishes, so that the next session offers to
// resume it; and the choices last made, which the next import's form starts with. In the
// window's settings file (on Linux ~/.config/halvorix/halvorix.ini).
class ImportSettings final {
 public:
  ImportSettings();

  // The choices the last import's form was sent with; empty fields when none.
  ImportChoices lastChoices() const;
  // An import was started with `choices`: it is unfinished until `finished`.
  void started(const ImportChoices& choices);
  void finished();
  // The import that was started and has not finished, if any.
  std::optional<ImportChoices> unfinished() const;

 private:
  QSettings settings_;
};

}  // namespace halvorix::gui
