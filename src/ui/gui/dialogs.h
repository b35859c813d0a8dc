#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <string>
#include <vector>

#include "errors/error.h"

class QWidget;

namespace halvorix::gui {

// A name filter of the file chooser: "SQL files" with "*.sql".
struct fileFilter {
  QString Name;
  QStringList Patterns;
};

// Everything of the window that blocks or pops up. The window gets one at construction, so that
// tests can answer the choosers and see the dialogs.
class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // The native open-file chooser, opened at the folder startFolder (the system's choice when
  // empty); ErrorDialogCanceled when the user dismisses it.
  virtual Result<std::string> ChooseFile(QWidget* parent, const std::vector<fileFilter>& filters,
                                         const QString& startFolder) = 0;
  // The native chooser in directory mode, opened at startFolder; ErrorDialogCanceled when
  // dismissed.
  virtual Result<std::string> ChooseDirectory(QWidget* parent, const QString& startFolder) = 0;
  // Window-modal dialogs that return at once and stay until the user closes them.
  virtual void ShowErrorDialog(const Error& err, QWidget* parent) = 0;
  // With a folder, the dialog also has a button "Open Folder" that opens it in the desktop's file
  // manager.
  virtual void ShowInfoDialog(const QString& title, const QString& message, const QString& folder,
                              QWidget* parent) = 0;
  // The same with a warning's icon: the run did what it was asked, but not all as the user meant.
  virtual void ShowWarningDialog(const QString& title, const QString& message,
                                 const QString& folder, QWidget* parent) = 0;
  // A modal question that blocks until answered: true when the user chose `confirm`, false when
  // they chose `keep` (the button that leaves things as they are, also Esc) or the question was
  // dismissed.
  virtual bool Confirm(const QString& title, const QString& question, const QString& confirm,
                       const QString& keep, QWidget* parent) = 0;
  // Takes away the question that Confirm shows, if one is open, as if nothing was chosen: for a
  // question that events have made pointless (the split it asks about has ended).
  virtual void DismissQuestion() = 0;
};

// The system's choosers (QFileDialog) and message boxes (QMessageBox::open); folders are opened
// through QDesktopServices.
std::unique_ptr<Dialogs> NewNativeDialogs();

}  // namespace halvorix::gui
