#include "ui/gui/dialogs.h"

#include <QFileDialog>
#include <QMessageBox>

#include "ui/gui/utils.h"

namespace halvorix::gui {

namespace {

void openMessageBox(QMessageBox::Icon icon, const QString& title, const QString& message,
                    QWidget* parent) {
  auto* box = new QMessageBox(icon, title, message, QMessageBox::Ok, parent);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::WindowModal);
  box->open();
}

class nativeDialogs final : public Dialogs {
 public:
  Result<std::string> ChooseFile(QWidget* parent, const std::vector<fileFilter>& filters) override {
    QStringList nameFilters;
    for (const fileFilter& filter : filters) {
      nameFilters << filter.Name + QStringLiteral(" (") + filter.Patterns.join(QLatin1Char(' ')) +
                         QLatin1Char(')');
    }
    const QString fileName =
        QFileDialog::getOpenFileName(parent, QString(), QString(), nameFilters.join(";;"));
    if (fileName.isEmpty()) {
      return ErrorDialogCanceled;
    }
    return fileName.toStdString();
  }

  Result<std::string> ChooseDirectory(QWidget* parent) override {
    const QString directoryName = QFileDialog::getExistingDirectory(parent);
    if (directoryName.isEmpty()) {
      return ErrorDialogCanceled;
    }
    return directoryName.toStdString();
  }

  void ShowErrorDialog(const Error& err, QWidget* parent) override {
    openMessageBox(QMessageBox::Critical, QStringLiteral("Error"),
                   QString::fromStdString(err.Message()), parent);
  }

  void ShowInfoDialog(const QString& title, const QString& message, QWidget* parent) override {
    openMessageBox(QMessageBox::Information, title, message, parent);
  }
};

}  // namespace

std::unique_ptr<Dialogs> NewNativeDialogs() { return std::make_unique<nativeDialogs>(); }

}  // namespace halvorix::gui
