#include "ui/gui/dialogs.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QUrl>

#include "ui/gui/utils.h"

namespace halvorix::gui {

namespace {

QMessageBox* openMessageBox(QMessageBox::Icon icon, const QString& title, const QString& message,
                            QWidget* parent) {
  auto* box = new QMessageBox(icon, title, message, QMessageBox::Ok, parent);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::WindowModal);
  box->open();
  return box;
}

class nativeDialogs final : public Dialogs {
 public:
  Result<std::string> ChooseFile(QWidget* parent, const std::vector<fileFilter>& filters,
                                 const QString& startFolder) override {
    QStringList nameFilters;
    for (const fileFilter& filter : filters) {
      nameFilters << filter.Name + QStringLiteral(" (") + filter.Patterns.join(QLatin1Char(' ')) +
                         QLatin1Char(')');
    }
    const QString fileName =
        QFileDialog::getOpenFileName(parent, QString(), startFolder, nameFilters.join(";;"));
    if (fileName.isEmpty()) {
      return ErrorDialogCanceled;
    }
    return fileName.toStdString();
  }

  Result<std::string> ChooseDirectory(QWidget* parent, const QString& startFolder) override {
    const QString directoryName = QFileDialog::getExistingDirectory(parent, QString(), startFolder);
    if (directoryName.isEmpty()) {
      return ErrorDialogCanceled;
    }
    return directoryName.toStdString();
  }

  void ShowErrorDialog(const Error& err, QWidget* parent) override {
    openMessageBox(QMessageBox::Critical, QStringLiteral("Error"),
                   QString::fromStdString(err.message()), parent);
  }

  void ShowInfoDialog(const QString& title, const QString& message, const QString& folder,
                      QWidget* parent) override {
    showNotice(QMessageBox::Information, title, message, folder, parent);
  }

  void ShowWarningDialog(const QString& title, const QString& message, const QString& folder,
                         QWidget* parent) override {
    showNotice(QMessageBox::Warning, title, message, folder, parent);
  }

  void showNotice(QMessageBox::Icon icon, const QString& title, const QString& message,
                  const QString& folder, QWidget* parent) {
    QMessageBox* box = openMessageBox(icon, title, message, parent);
    if (folder.isEmpty()) {
      return;
    }
    QPushButton* open = box->addButton(QStringLiteral("Open Folder"), QMessageBox::ActionRole);
    open->setObjectName(QStringLiteral("buttonOpenFolder"));
    box->setDefaultButton(QMessageBox::Ok);
    QObject::connect(open, &QPushButton::clicked, box, [this, folder, parent] {
      if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(folder).absoluteFilePath()))) {
        ShowErrorDialog(Error("no file manager could open " + folder.toStdString()), parent);
      }
    });
  }

  bool Confirm(const QString& title, const QString& question, const QString& confirm,
               const QString& keep, QWidget* parent) override {
    QMessageBox box(QMessageBox::Question, title, question, QMessageBox::NoButton, parent);
    box.setObjectName(QStringLiteral("question"));
    QPushButton* yes = box.addButton(confirm, QMessageBox::AcceptRole);
    yes->setObjectName(QStringLiteral("buttonConfirm"));
    QPushButton* no = box.addButton(keep, QMessageBox::RejectRole);
    no->setObjectName(QStringLiteral("buttonKeep"));
    box.setDefaultButton(no);
    box.setEscapeButton(no);
    const QPointer<QMessageBox> outer = openQuestion;
    openQuestion = &box;
    box.exec();
    openQuestion = outer;
    // The keys go back to the window: without a window manager to hand them back, they would go
    // nowhere (Esc would not cancel the split that the answer started).
    if (parent != nullptr) {
      parent->window()->activateWindow();
    }
    return box.clickedButton() == yes;
  }

  void DismissQuestion() override {
    if (openQuestion) {
      openQuestion->reject();
    }
  }

 private:
  QPointer<QMessageBox> openQuestion;  // the question Confirm shows, if any
};

}  // namespace

std::unique_ptr<Dialogs> NewNativeDialogs() { return std::make_unique<nativeDialogs>(); }

}  // namespace halvorix::gui
