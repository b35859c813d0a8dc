#pragma once

#include <QString>
#include <QWidget>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/run/splitrun.h"
#include "errors/error.h"
#include "ui/gui/rundisplay.h"

namespace halvorix::gui {

class ControlsView;
class Dialogs;
class ImportOffer;
class RunReporter;
class ResultsView;
class SplittingView;
class WindowSettings;

// The application's only window: the controls, and while a split runs, its progress. Widgets are
// touched on the UI thread alone: a run reports to its RunReporter, which posts what is shown to
// the window's RunDisplay side. The window asks its views for what the user gave and tells them
// what to show; it never reaches into their widgets.
class MainWindow final : public QWidget, private RunDisplay {
 public:
  // Makes the run of a request, not started, reporting to `reports`; by default a
  // run::SplitRun. Tests put their own reports between the run and the window.
  using SplitRunFactory = std::function<std::unique_ptr<run::SplitRun>(run::SplitRequest request,
                                                                       run::SplitReports& reports)>;

  // Builds the window, hidden, for an application that has the theme installed.
  explicit MainWindow(std::unique_ptr<Dialogs> dialogs, SplitRunFactory newRun = {},
                      QWidget* parent = nullptr);
  ~MainWindow() override;

  // Puts path into the SQL file entry as if typed (a dump named on the command line).
  void setSqlFile(const QString& path);
  // The import of a split set: the "Import…" of a split's result, and the offer to resume an
  // unfinished one, made once the window is shown.
  ImportOffer& imports() { return *imports_; }

 protected:
  // During a split, asks whether to stop it; if so, stops the run, says so, and closes when the
  // run's last report has come. A run that ends while the question is open takes the question
  // away; "Stop and Close" then closes at once. A window that closes keeps its size.
  void closeEvent(QCloseEvent* event) override;

 private:
  // The controls' handlers, on the UI thread.
  void chooseSqlFile();
  void chooseTargetDirectory();
  void sqlFileChanged(const QString& content);
  // Split is enabled while the dump is there and the target is a usable path; the label beside it
  // says what is missing.
  void updateSplitButton();
  // F1: what the window does and its keys, in a few lines.
  void showHelp();
  void split();
  void cancel();
  // Whether the window may close now; see closeEvent.
  bool mayClose();
  // Puts the proposed target directory for the dump sqlFile into its entry.
  void proposeTargetDirectory(const std::string& sqlFile);
  // Asks before a run that would write more than manyParts part files: false when the user
  // would rather change the size.
  bool confirmPartCount(const std::string& file, std::uint64_t maxFileSize);
  // Keeps the size, the gzip choice and the dump's folder for the next session.
  void rememberChoices(const std::string& file);

  // What the latest run's reporter posts, on the UI thread (RunDisplay). The line under the bar
  // also tells the time left.
  void showProgress(double share) override;
  void showBusy() override;
  void showStatus(std::int64_t parts, std::int64_t current, std::int64_t total) override;
  void runEnded(const MaybeError& err) override;

  // The latest run has ended: true when the window closes now instead of showing the outcome.
  // A question whether to stop the run goes away.
  bool endRun();
  // The user chose to close during the run: the splitting view says that it is being stopped.
  void showStopping();
  // The results page, and the notice of the dialogs, for the latest run, which has finished.
  void showFinished();
  // Opens a folder or a file with the desktop's program for it, or says that none could.
  void openInDesktop(const std::string& path);
  // Grows the window, as far as the screen allows, to what its content needs now.
  void fitContent();
  // After Cancel: asks whether the parts go, saying whether the set is complete, and removes them
  // if so.
  void offerToRemoveParts(std::int64_t parts);
  void toSplittingView();
  void toControlsView();

  const std::unique_ptr<Dialogs> dialogs_;
  const SplitRunFactory newRun_;
  const std::unique_ptr<WindowSettings> settings_;
  const std::unique_ptr<ImportOffer> imports_;
  ControlsView* controls_;  // the window owns the widgets
  SplittingView* splitting_;
  ResultsView* results_;  // what the latest run gave, until the user starts again

  // A run, the thread that starts it, and its reporter. start() opens the dump and reads its
  // first block, which for a pipe waits for the writer: it runs off the window's thread, so that
  // Cancel and closing work meanwhile. Letting go of the run cancels it and joins both threads
  // before the run goes; the reporter stays, as reports already posted refer to it.
  struct Run {
    Run(std::unique_ptr<RunReporter> reports, std::unique_ptr<run::SplitRun> run);
    ~Run();
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;
    void release();

    const std::unique_ptr<RunReporter> reporter;
    std::unique_ptr<run::SplitRun> splitRun;
    std::thread starter;
  };
  run::SplitRun& latestRun() { return *runs_.back()->splitRun; }

  // The runs started, the latest last. A run stopped for a later one may still be winding down;
  // it is let go once it has finished.
  std::vector<std::unique_ptr<Run>> runs_;
  bool runActive_ = false;         // the latest run has not sent its last report yet
  bool closeWhenRunEnds_ = false;  // the user chose to close the window during the run
  bool askingToStop_ = false;      // the question whether to stop the run for closing is open
  std::chrono::steady_clock::time_point runStart_;  // of the latest run, for the time left

  // The target directory last proposed. A target entry that holds something else was typed or
  // chosen by the user, and stays until the dump changes.
  std::string proposedTargetDirectory_;
};

}  // namespace halvorix::gui
