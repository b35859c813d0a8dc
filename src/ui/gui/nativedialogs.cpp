/*
 * Turns requests for a path, a message or a yes-or-no answer into Qt dialogs. The choosers and
 * confirm block until the user answers and hand the answer back as a return value; errors and
 * notices open a box and return at once, so the code after them runs while the box is still up.
 * Information and warnings share one path, which adds a folder button when a folder is given, and
 * a folder that cannot be opened ends in an error box. The question on screen is kept in
 * openQuestion_, so that dismissQuestion can end it while confirm still waits.
 */
#include "ui/gui/nativedialogs.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>
#include <QUrl>

namespace halvorix::gui {

namespace {

// open returns without waiting and WA_DeleteOnClose frees the box once it is closed, so a caller
// may add to the box right after this but must not keep the pointer.
QMessageBox* openMessageBox(QMessageBox::Icon icon, const QString& title, const QString& message,
                            QWidget* parent) {
  auto* box = new QMessageBox(icon, title, message, QMessageBox::Ok, parent);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::WindowModal);
  box->open();
  return box;
}

}  // namespace

Result<std::string> NativeDialogs::chooseFile(QWidget* parent,
                                              const std::vector<FileFilter>& filters,
                                              const QString& startFolder) {
  QStringList nameFilters;
  for (const FileFilter& filter : filters) {
    // Patterns "*.sql" and "*.gz" under the name "Dumps" become "Dumps (*.sql *.gz)", the form Qt
    // parses; ";;" separates one filter from the next.
    nameFilters << filter.name + QStringLiteral(" (") + filter.patterns.join(QLatin1Char(' ')) +
                       QLatin1Char(')');
  }
  const QString fileName =
      QFileDialog::getOpenFileName(parent, QString(), startFolder, nameFilters.join(";;"));
  if (fileName.isEmpty()) {
    return dialogCanceled;
  }
  return fileName.toStdString();
}

Result<std::string> NativeDialogs::chooseDirectory(QWidget* parent, const QString& startFolder) {
  const QString directoryName = QFileDialog::getExistingDirectory(parent, QString(), startFolder);
  if (directoryName.isEmpty()) {
    return dialogCanceled;
  }
  return directoryName.toStdString();
}

void NativeDialogs::showErrorDialog(const Error& err, QWidget* parent) {
  openMessageBox(QMessageBox::Critical, QStringLiteral("Error"),
                 QString::fromStdString(err.message()), parent);
}

void NativeDialogs::showInfoDialog(const QString& title, const QString& message,
                                   const QString& folder, QWidget* parent) {
  showNotice(QMessageBox::Information, title, message, folder, parent);
}

void NativeDialogs::showWarningDialog(const QString& title, const QString& message,
                                      const QString& folder, QWidget* parent) {
  showNotice(QMessageBox::Warning, title, message, folder, parent);
}

void NativeDialogs::showNotice(QMessageBox::Icon icon, const QString& title, const QString& message,
                               const QString& folder, QWidget* parent) {
  QMessageBox* box = openMessageBox(icon, title, message, parent);
  if (folder.isEmpty()) {
    return;
  }
  QPushButton* open = box->addButton(QStringLiteral("Open Folder"), QMessageBox::ActionRole);
  open->setObjectName(QStringLiteral("buttonOpenFolder"));
  // Enter closes the notice instead of opening the folder.
  box->setDefaultButton(QMessageBox::Ok);
  // With box as context the connection ends with the box. The lambda also uses this object, which
  // therefore has to outlive the box.
  QObject::connect(open, &QPushButton::clicked, box, [this, folder, parent] {
    // A relative folder would give a URL without a full path, hence the absolute form.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(folder).absoluteFilePath()))) {
      showErrorDialog(Error("no file manager could open the folder " + folder.toStdString() +
                            ": open it in one by hand"),
                      parent);
    }
  });
}

bool NativeDialogs::confirm(const QString& title, const QString& question, const QString& confirm,
                            const QString& keep, QWidget* parent) {
  QMessageBox box(QMessageBox::Question, title, question, QMessageBox::NoButton, parent);
  box.setObjectName(QStringLiteral("question"));
  QPushButton* yes = box.addButton(confirm, QMessageBox::AcceptRole);
  yes->setObjectName(QStringLiteral("buttonConfirm"));
  QPushButton* no = box.addButton(keep, QMessageBox::RejectRole);
  no->setObjectName(QStringLiteral("buttonKeep"));
  // Enter and Esc both land on keep, so confirming takes a deliberate choice.
  box.setDefaultButton(no);
  box.setEscapeButton(no);
  // exec runs an event loop in which another question can open; the outer one is put back once the
  // inner is answered.
  const QPointer<QMessageBox> outer = openQuestion_;
  openQuestion_ = &box;
  box.exec();
  openQuestion_ = outer;
  // The keys go back to the window: without a window manager to hand them back, they would go
  // nowhere (Esc would not cancel the split that the answer started).
  if (parent != nullptr) {
    parent->window()->activateWindow();
  }
  // A question ended by dismissQuestion has no click on yes, so it counts as a refusal.
  return box.clickedButton() == yes;
}

void NativeDialogs::dismissQuestion() {
  if (openQuestion_) {
    openQuestion_->reject();
  }
}

}  // namespace halvorix::gui
