// Starts the real window, as src/main.cpp does, and drives it from inside the event loop.
//
//   gui_driver close-while-splitting <dump> <target directory>
//       starts a split of <dump> with 1 MB parts and closes the window as soon as the bar moves,
//       answering "Stop and Close" when asked; the program must then end with status 0 once the
//       run has stopped.
//   gui_driver splitting <dump> <target directory>
//       splits <dump> into 0.25 MB parts, slowed down, and leaves the window as it was at the
//       first report of 42 % or more of the dump read (the read-ahead reads in large blocks): the
//       bar, the parts so far, the megabytes and the time left, for scripts/screenshot; runs
//       until killed.
//   gui_driver typed <dump>
//       puts <dump> into the SQL file entry as if typed, so that the target is proposed, for
//       scripts/screenshot; runs until killed.
//   gui_driver answer yes|no <dump> <target directory>
//       splits <dump> into 0.25 MB parts, answers every question with yes or no and prints it,
//       prints the error or the message the run ends with, and ends: once that is shown, or once
//       a question is answered no.
//   gui_driver finished <dump> <target directory>
//       splits <dump> into 1 MB parts and shows the "Finished" dialog, for scripts/screenshot;
//       runs until killed. With a target that holds files no split wrote, the window shows the
//       refusal instead.
#include <QApplication>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/run/splitrun.h"
#include "ui/gui/mainwindow.h"
#include "ui/gui/nativedialogs.h"
#include "ui/gui/theme.h"

using namespace halvorix;

namespace {

std::unique_ptr<gui::MainWindow> window;
std::string sqlFile;
std::string targetDirectory;

template <class T>
T* find(const char* name) {
  return window->findChild<T*>(QString::fromLatin1(name));
}

// Fills the entries and presses Split.
void fillAndSplit(const char* size) {
  find<QLineEdit>("entrySQLFile")->setText(QString::fromStdString(sqlFile));
  find<QLineEdit>("entryTargetDirectory")->setText(QString::fromStdString(targetDirectory));
  find<QLineEdit>("entryMaximumFileSize")->setText(QString::fromLatin1(size));
  find<QPushButton>("buttonSplit")->click();
}

void closeWhileSplitting() {
  fillAndSplit("1");
  auto* poll = new QTimer(window.get());
  QObject::connect(poll, &QTimer::timeout, [] {
    static bool closing = false;
    if (!closing && find<QProgressBar>("progressBar")->value() > 0) {
      closing = true;
      std::puts("closing the window while the split runs");
      std::fflush(stdout);
      window->close();
    }
  });
  poll->start(1);
  QTimer::singleShot(60000, [] { std::_Exit(4); });  // the bar never moved
}

// The system's dialogs, but a question is answered at once and printed: "asked: TITLE", and with
// `telling` its text after it. A telling one also prints what would be shown, "error: TEXT" or
// "info: TITLE: TEXT", instead of showing it, and ends the program then, or after a "no".
class ConfirmingDialogs final : public gui::Dialogs {
 public:
  explicit ConfirmingDialogs(bool answer = true, bool telling = false)
      : answer_(answer), telling_(telling) {}

  Result<std::string> chooseFile(QWidget* parent, const std::vector<gui::FileFilter>& filters,
                                 const QString& startFolder) override {
    return native_.chooseFile(parent, filters, startFolder);
  }
  Result<std::string> chooseDirectory(QWidget* parent, const QString& startFolder) override {
    return native_.chooseDirectory(parent, startFolder);
  }
  void showErrorDialog(const Error& err, QWidget* parent) override {
    if (telling_) return tell("error: " + QString::fromStdString(err.message()));
    native_.showErrorDialog(err, parent);
  }
  void showInfoDialog(const QString& title, const QString& message, const QString& folder,
                      QWidget* parent) override {
    if (telling_) return tell("info: " + title + ": " + message);
    native_.showInfoDialog(title, message, folder, parent);
  }
  void showWarningDialog(const QString& title, const QString& message, const QString& folder,
                         QWidget* parent) override {
    if (telling_) return tell("info: " + title + ": " + message);
    native_.showWarningDialog(title, message, folder, parent);
  }
  bool confirm(const QString& title, const QString& question, const QString& /*confirm*/,
               const QString& /*keep*/, QWidget* /*parent*/) override {
    std::printf("asked: %s\n", (telling_ ? title + ": " + question : title).toUtf8().constData());
    std::fflush(stdout);
    if (telling_ && !answer_) QTimer::singleShot(0, [] { QApplication::quit(); });
    return answer_;
  }
  void dismissQuestion() override {}

 private:
  static void tell(const QString& text) {
    std::printf("%s\n", text.toUtf8().constData());
    std::fflush(stdout);
    QTimer::singleShot(0, [] { QApplication::quit(); });
  }

  const bool answer_;
  const bool telling_;
  gui::NativeDialogs native_;
};

// Passes a run's reports on to the window, each a little late so that the run takes a few
// seconds, up to the first with 42 % of the dump read or more; the window then stays as it was.
class PausingReports final : public run::SplitReports {
 public:
  explicit PausingReports(run::SplitReports& inner) : window_(inner) {}
  void progress(std::int64_t bytesRead, std::int64_t total) override {
    if (paused_) {
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    window_.progress(bytesRead, total);
    paused_ = total > 0 && double(bytesRead) / double(total) >= 0.42;
  }
  void finished(const MaybeError& /*err*/) override {}

 private:
  run::SplitReports& window_;
  bool paused_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  int qtArgc = 1;
  QApplication application(qtArgc, argv);
  gui::installTheme(application);
  if (argc == 4 && std::strcmp(argv[1], "close-while-splitting") == 0) {
    sqlFile = argv[2];
    targetDirectory = argv[3];
    window = std::make_unique<gui::MainWindow>(std::make_unique<ConfirmingDialogs>());
    QTimer::singleShot(0, closeWhileSplitting);
  } else if (argc == 4 && std::strcmp(argv[1], "splitting") == 0) {
    sqlFile = argv[2];
    targetDirectory = argv[3];
    static std::unique_ptr<PausingReports> pausing;
    window = std::make_unique<gui::MainWindow>(
        std::make_unique<gui::NativeDialogs>(),
        [](run::SplitRequest request, run::SplitReports& reports) {
          pausing = std::make_unique<PausingReports>(reports);
          return std::make_unique<run::SplitRun>(std::move(request), *pausing);
        });
    QTimer::singleShot(0, [] { fillAndSplit("0.25"); });
  } else if (argc == 3 && std::strcmp(argv[1], "typed") == 0) {
    sqlFile = argv[2];
    window = std::make_unique<gui::MainWindow>(std::make_unique<gui::NativeDialogs>());
    QTimer::singleShot(0, [] { window->setSqlFile(QString::fromStdString(sqlFile)); });
  } else if (argc == 5 && std::strcmp(argv[1], "answer") == 0) {
    sqlFile = argv[3];
    targetDirectory = argv[4];
    window = std::make_unique<gui::MainWindow>(
        std::make_unique<ConfirmingDialogs>(std::strcmp(argv[2], "yes") == 0, true));
    QTimer::singleShot(0, [] { fillAndSplit("0.25"); });
  } else if (argc == 4 && std::strcmp(argv[1], "finished") == 0) {
    sqlFile = argv[2];
    targetDirectory = argv[3];
    window = std::make_unique<gui::MainWindow>(std::make_unique<gui::NativeDialogs>());
    QTimer::singleShot(0, [] { fillAndSplit("1"); });
  } else {
    std::fprintf(
        stderr,
        "usage: gui_driver close-while-splitting <dump> <target> | splitting <dump> <target> "
        "| typed <dump> | answer yes|no <dump> <target> | finished <dump> <target>\n");
    return 2;
  }
  window->show();
  window->activateWindow();
  const int status = QApplication::exec();
  window.reset();  // before the application: the window, and with it the runs and their threads
  return status;
}
