#pragma once

#include <QDialog>
#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <thread>

#include "core/import/importrun.h"
#include "ui/gui/importsettings.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QStackedWidget;

namespace halvorix::gui {

class Keyring;

// The import of a split set through phpMyAdmin's or Adminer's import page, in a dialog of its own:
// first a form (the tool's address, the tool if the page is not to tell it, the user, the
// password, the database; whether the desktop's keyring keeps the password), which says that the
// import talks to that address only; then the set's parts in a list, ticked as each is imported,
// with the bytes sent, the time left, the tool's message on an error, Stop, and Resume where the
// import stopped (the set's import state, beside its manifest, tells where).
//
// The import runs on a thread of its own through the core's runImport; what it reports is posted
// to the dialog's thread. Closing the dialog stops the import: the upload under way is aborted,
// and that part is then marked as possibly partial, as the core does for a second Ctrl-C.
class ImportDialog final : public QDialog {
 public:
  // A part's mark in the list, kept in its item's data under markRole and shown before its name.
  enum class PartMark { Waiting, Sending, Imported, Refused, MaybePartial };
  static constexpr int markRole = Qt::UserRole;

  // The set in `folder`; the form starts with the choices last made, and the password the
  // keyring keeps for them.
  ImportDialog(const QString& folder, Keyring& keyring, QWidget* parent = nullptr);
  ~ImportDialog() override;

  // Fills the form with `choices` (an import to resume), the password from the keyring if it
  // keeps one; then starts at once when `start` and the form is complete.
  void resume(const ImportChoices& choices, bool start);
  // Starts the import with what the form holds: the Import button.
  void startImport();
  // Stops between parts; pressed again during an upload, aborts it: the Stop button.
  void stop();
  // Whether an import is running.
  bool running() const { return worker_.joinable() && !ended_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  class Reporter;
  friend class Reporter;

  QWidget* buildForm();
  QWidget* buildProgress();
  void updateForm();
  ImportChoices choices() const;
  // On the dialog's thread, from the reporter.
  void importStarted(import::ToolKind tool, std::int64_t first);
  void partStarted(std::int64_t index);
  void showProgress(const import::ImportProgress& progress);
  void partImported(std::int64_t index, const QString& message);
  void importEnded(const import::ImportOutcome& outcome);
  // Starts a run from `from` (none: where the state says), on the worker thread.
  void run(std::optional<std::int64_t> from);
  void joinWorker();
  void markPart(std::int64_t index, PartMark mark, const QString& note = {});

  Keyring& keyring_;
  ImportSettings settings_;
  const QString folder_;
  Result<import::PartSet> set_;

  QStackedWidget* pages_;
  QLineEdit* address_;
  QComboBox* tool_;
  QLineEdit* user_;
  QLineEdit* password_;
  QLineEdit* database_;
  QLineEdit* pin_;
  QCheckBox* remember_;
  QLabel* network_;
  QLabel* formMessage_;
  QPushButton* importButton_;
  QLabel* heading_;
  QListWidget* parts_;
  QProgressBar* bar_;
  QLabel* status_;
  QLabel* message_;
  QPushButton* stopButton_;
  QPushButton* resumeButton_;
  QPushButton* sendAgainButton_;
  QPushButton* skipButton_;
  QPushButton* closeButton_;

  // The run: the request it was given, its reporter, the flags that stop it, its thread.
  import::ImportRequest request_;
  std::unique_ptr<Reporter> reporter_;
  std::atomic<bool> cancel_{false};
  std::atomic<bool> abortUpload_{false};
  std::thread worker_;
  bool ended_ = false;
  bool closeWhenEnded_ = false;      // the user closed the dialog during the import
  std::int64_t current_ = -1;        // the index of the part being sent
  std::int64_t uncertainPart_ = -1;  // the number of a part that may be partly imported
};

}  // namespace halvorix::gui
