#pragma once

#include <QMessageBox>
#include <QPointer>

#include "ui/gui/dialogs.h"

namespace halvorix::gui {

// The system's choosers (QFileDialog) and message boxes (QMessageBox::open); folders are opened
// through QDesktopServices.
class NativeDialogs final : public Dialogs {
 public:
  Result<std::string> chooseFile(QWidget* parent, const std::vector<FileFilter>& filters,
                                 const QString& startFolder) override;
  Result<std::string> chooseDirectory(QWidget* parent, const QString& startFolder) override;
  void showErrorDialog(const Error& err, QWidget* parent) override;
  void showInfoDialog(const QString& title, const QString& message, const QString& folder,
                      QWidget* parent) override;
  void showWarningDialog(const QString& title, const QString& message, const QString& folder,
                         QWidget* parent) override;
  // Nothing: the window's results page says what the split gave, and stays.
  void showFinishedNotice(const QString& /*title*/, const QString& /*message*/,
                          const QString& /*folder*/, bool /*warning*/,
                          QWidget* /*parent*/) override {}
  bool confirm(const QString& title, const QString& question, const QString& confirm,
               const QString& keep, QWidget* parent) override;
  void dismissQuestion() override;

 private:
  void showNotice(QMessageBox::Icon icon, const QString& title, const QString& message,
                  const QString& folder, QWidget* parent);

  // Turns null by itself when the box is destroyed.
  QPointer<QMessageBox> openQuestion_;  // the question confirm shows, if any
};

}  // namespace halvorix::gui
