#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <string>
#include <vector>

#include "errors/error.h"

class QWidget;

namespace halvorix::gui {

class Keyring;

// A name filter of the file chooser: "SQL files" with "*.sql".
struct FileFilter {
  QString name;
  QStringList patterns;
};

// The error of a chooser the user dismissed: logged, never shown.
inline const Error dialogCanceled{Errc::Canceled, "dialog canceled"};

// Everything of the window that blocks or pops up. The window gets one at construction, so that
// tests can answer the choosers and see the dialogs.
class Dialogs {
 public:
  Dialogs();
  virtual ~Dialogs();
  // The native open-file chooser, opened at the folder startFolder (the system's choice when
  // empty); dialogCanceled when the user dismisses it.
  virtual Result<std::string> chooseFile(QWidget* parent, const std::vector<FileFilter>& filters,
                                         const QString& startFolder) = 0;
  // The native chooser in directory mode, opened at startFolder; dialogCanceled when dismissed.
  virtual Result<std::string> chooseDirectory(QWidget* parent, const QString& startFolder) = 0;
  // Window-modal dialogs that return at once and stay until the user closes them.
  virtual void showErrorDialog(const Error& err, QWidget* parent) = 0;
  // With a folder, the dialog also has a button "Open Folder" that opens it in the desktop's file
  // manager.
  virtual void showInfoDialog(const QString& title, const QString& message, const QString& folder,
                              QWidget* parent) = 0;
  // The same with a warning's icon: the run did what it was asked, but not all as the user meant.
  virtual void showWarningDialog(const QString& title, const QString& message,
                                 const QString& folder, QWidget* parent) = 0;
  // A split has finished: by default the info dialog, or the warning dialog when `warning`, with
  // Open Folder. A window that shows the same on a page of its own leaves it out (NativeDialogs).
  virtual void showFinishedNotice(const QString& title, const QString& message,
                                  const QString& folder, bool warning, QWidget* parent) {
    if (warning) {
      showWarningDialog(title, message, folder, parent);
    } else {
      showInfoDialog(title, message, folder, parent);
    }
  }
  // A modal question that blocks until answered: true when the user chose `confirm`, false when
  // they chose `keep` (the button that leaves things as they are, also Esc) or the question was
  // dismissed.
  virtual bool confirm(const QString& title, const QString& question, const QString& confirm,
                       const QString& keep, QWidget* parent) = 0;
  // Takes away the question that confirm shows, if one is open, as if nothing was chosen: for a
  // question that events have made pointless (the split it asks about has ended).
  virtual void dismissQuestion() = 0;

  // Logs "Error: " and the message, then shows the error dialog over parent, unless the error
  // only says that the user canceled: a split, or a chooser.
  void showError(const Error& err, QWidget* parent);

  // Where an import's password is kept when the user asks for it; by default the desktop's
  // keyring. Reaching it may block (an unlock prompt).
  virtual Keyring& keyring();

 private:
  std::unique_ptr<Keyring> keyring_;
};

}  // namespace halvorix::gui
