#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "adapter/splitcontroller.h"
#include "adapter/splitstatusrenderer.h"
#include "ui/ui.h"

// The window holds Qt objects by pointer only, so this header stays free of Qt.
class QApplication;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QCheckBox;
class QString;
class QWidget;

namespace halvorix::gui {

class Dialogs;
class NumericalEntry;
class runReporter;
struct runOutcome;

// Builds the objects of one run; adapter::NewSplitController outside tests.
using SplitControllerFactory = std::function<std::shared_ptr<adapter::SplitController>(
    std::string sqlFile, std::string targetPath, std::uint64_t maxFileSize,
    adapter::SplitStatusRenderer& statusRenderer, run::SplitOptions options)>;

// The application's only window. Widgets are touched on the UI thread alone: RenderSplitStatus
// arrives on the run's threads and posts what is to be shown.
class Gui final : public ui::UI, public adapter::SplitStatusRenderer {
 public:
  Gui(std::unique_ptr<Dialogs> dialogs, SplitControllerFactory newSplitController);
  ~Gui() override;
  Gui(const Gui&) = delete;
  Gui& operator=(const Gui&) = delete;

  // Creates the application with its metadata and theme, builds and shows the window and runs
  // the event loop until the window is closed. Closing the window during a split asks first, and
  // then waits for the run to stop, so that every part file on disk is whole. If a split was
  // started, the program then ends at once, without waiting for the threads that have reported.
  void BuildAndRun(const std::string& version) override;
  // The dump that the SQL file entry starts with, as if typed (a path from the command line).
  void SetSQLFile(const std::string& path) { initialSQLFile = path; }

  // The widget tree and the window, hidden, for an application that already exists with the
  // theme installed. BuildAndRun uses it; tests drive the window through it.
  void Build(const std::string& version);
  QWidget* Window() const { return halvorixWindow; }

  // A report of the latest run, on any thread. Reports of a superseded run are dropped.
  void RenderSplitStatus(adapter::SplitStatusViewModel splitStatusViewModel) override;

  // The handlers; the window's controls call them on the UI thread.
  void buttonClickSelectSQLFile();
  void buttonClickSelectTargetDirectory();
  void entrySQLFileOnChanged(const QString& content);
  void buttonClickSplit();
  void buttonClickCancel();
  // Whether the window may close now. During a split it asks whether to stop it; if so, it stops
  // the run, says so, and closes when the run's last report has come. A run that ends while the
  // question is open takes the question away; "Stop and Close" then closes at once.
  bool allowClose();

 private:
  friend class runReporter;

  void renderRunStatus(runReporter& run, const adapter::SplitStatusViewModel& viewModel);
  // Runs show on the UI thread after what was posted before, unless run has been superseded.
  void post(runReporter& run, std::function<void()> show);
  void setProgress(double value);
  // The bar without a known total: it shows that the run is busy.
  void setBusy();
  // The latest run has ended: true when the window closes now instead of showing the outcome.
  // A question whether to stop the run goes away.
  bool endRun();
  // The user chose to close during the run: the splitting view says that it is being stopped.
  void showStopping();
  // The line under the bar: part files so far, megabytes read of the total, time left.
  void showStatus(std::int64_t parts, std::int64_t current, std::int64_t total);
  // Asks before a run that would write more than manyParts part files: false when the user
  // would rather change the size.
  bool confirmPartCount(const std::string& file, std::uint64_t maxFileSize);
  // Keeps the size, the gzip choice and the target's folder for the next session.
  void rememberChoices(const std::string& file, const std::string& targetDirectory);
  void showFinished(const std::string& targetPath, const runOutcome& outcome);
  // After Cancel: asks whether the incomplete set of parts goes, and removes it if so.
  void offerToRemoveParts(const std::shared_ptr<adapter::SplitController>& controller,
                          const std::string& targetPath, std::int64_t parts);
  // Enter in an entry presses Split, when Split can be pressed.
  void pressSplit();
  // Puts the proposed target directory for the dump sqlFile into its entry.
  void proposeTargetDirectory(const std::string& sqlFile);
  void toSplittingUI();
  void toControlsUI();

  std::unique_ptr<QApplication> halvorixApp;
  QWidget* halvorixWindow = nullptr;  // owns every widget below
  QLineEdit* entrySQLFile = nullptr;
  QPushButton* buttonSQLFileSelector = nullptr;
  QLineEdit* entryTargetDirectory = nullptr;
  QPushButton* buttonTargetDirectorySelector = nullptr;
  NumericalEntry* entryMaximumFileSize = nullptr;
  QCheckBox* checkCompressParts = nullptr;  // gzip parts, the maximum counting compressed bytes
  QPushButton* buttonSplit = nullptr;
  QLabel* labelSplitDisabled = nullptr;  // why Split is disabled; empty while it is enabled
  QProgressBar* progressBar = nullptr;
  QLabel* labelSplitStatus = nullptr;  // what the run has done so far, or that it is stopping
  QPushButton* buttonCancel = nullptr;
  QWidget* controlsUI = nullptr;
  QWidget* splittingUI = nullptr;
  std::shared_ptr<adapter::SplitController> splitController;  // the latest run's; never cleared
  bool runActive = false;         // the latest run has not sent its last report yet
  bool closeWhenRunEnds = false;  // the user chose to close the window during the run
  bool askingToStop = false;      // the question whether to stop the run for closing is open
  std::chrono::steady_clock::time_point runStart;  // of the latest run, for the time left

  std::string version;
  std::string initialSQLFile;
  // The target directory last proposed. A target entry that holds something else was typed or
  // chosen by the user (targetIsUsers), and stays until the dump changes.
  std::string proposedTargetDirectory;
  bool targetIsUsers = false;
  float headlineSplittingWidth = 0;  // the "Split File Size" card's minimum width
  const std::unique_ptr<Dialogs> dialogs;
  const SplitControllerFactory newSplitController;
  // One renderer per run, kept for the life of the window: a run's presenter refers to its
  // renderer until the run's last thread has ended. The first stands for "no run yet".
  std::vector<std::unique_ptr<runReporter>> runs;
  std::atomic<runReporter*> latestRun{nullptr};
};

// A window with the system's choosers and dialogs and the real split.
std::unique_ptr<Gui> NewGui();

}  // namespace halvorix::gui
