// Starts the real window through BuildAndRun and drives it from inside the event loop.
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
//   gui_driver finished <dump> <target directory>
//       splits <dump> into 1 MB parts and shows the "Finished" dialog, for scripts/screenshot;
//       runs until killed. With a target that holds files no split wrote, the window shows the
//       refusal instead.
#include <QCoreApplication>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "adapter/splitcontroller.h"
#include "configproduction.h"
#include "ui/gui/dialogs.h"
#include "ui/gui/gui.h"

using namespace halvorix;

namespace {

std::unique_ptr<gui::Gui> window;
std::string sqlFile;
std::string targetDirectory;

template <class T>
T* find(const char* name) {
  return window->Window()->findChild<T*>(QString::fromLatin1(name));
}

// Splits sqlFile into targetDirectory with 1 MB parts.
void fillAndSplit() {
  find<QLineEdit>("entrySQLFile")->setText(QString::fromStdString(sqlFile));
  find<QLineEdit>("entryTargetDirectory")->setText(QString::fromStdString(targetDirectory));
  find<QLineEdit>("entryMaximumFileSize")->setText(QStringLiteral("1"));
  find<QPushButton>("buttonSplit")->click();
}

void closeWhileSplitting() {
  fillAndSplit();
  auto* poll = new QTimer(window->Window());
  QObject::connect(poll, &QTimer::timeout, [] {
    static bool closing = false;
    if (!closing && find<QProgressBar>("progressBar")->value() > 0) {
      closing = true;
      std::puts("closing the window while the split runs");
      std::fflush(stdout);
      window->Window()->close();
    }
  });
  poll->start(1);
  QTimer::singleShot(60000, [] { std::_Exit(4); });  // the bar never moved
}

// The system's dialogs, but a question is answered "yes" at once and printed.
class confirmingDialogs final : public gui::Dialogs {
 public:
  Result<std::string> ChooseFile(QWidget* parent, const std::vector<gui::fileFilter>& filters,
                                 const QString& startFolder) override {
    return native->ChooseFile(parent, filters, startFolder);
  }
  Result<std::string> ChooseDirectory(QWidget* parent, const QString& startFolder) override {
    return native->ChooseDirectory(parent, startFolder);
  }
  void ShowErrorDialog(const Error& err, QWidget* parent) override {
    native->ShowErrorDialog(err, parent);
  }
  void ShowInfoDialog(const QString& title, const QString& message, const QString& folder,
                      QWidget* parent) override {
    native->ShowInfoDialog(title, message, folder, parent);
  }
  void ShowWarningDialog(const QString& title, const QString& message, const QString& folder,
                         QWidget* parent) override {
    native->ShowWarningDialog(title, message, folder, parent);
  }
  bool Confirm(const QString& title, const QString& /*question*/, const QString& /*confirm*/,
               const QString& /*keep*/, QWidget* /*parent*/) override {
    std::printf("asked: %s\n", title.toUtf8().constData());
    std::fflush(stdout);
    return true;
  }
  void DismissQuestion() override {}

 private:
  std::unique_ptr<gui::Dialogs> native = gui::NewNativeDialogs();
};

// Passes a run's reports on to the window, each a little late so that the run takes a few
// seconds, up to the first with 42 % of the dump read or more; the window then stays as it was.
class pausingRenderer final : public adapter::SplitStatusRenderer {
 public:
  explicit pausingRenderer(adapter::SplitStatusRenderer& window_) : window(window_) {}
  void RenderSplitStatus(adapter::SplitStatusViewModel viewModel) override {
    if (paused || viewModel.Done) {
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    window.RenderSplitStatus(viewModel);
    paused = viewModel.Progress >= 0.42;
  }

 private:
  adapter::SplitStatusRenderer& window;
  bool paused = false;
};

void showSplitting() {
  find<QLineEdit>("entrySQLFile")->setText(QString::fromStdString(sqlFile));
  find<QLineEdit>("entryTargetDirectory")->setText(QString::fromStdString(targetDirectory));
  find<QLineEdit>("entryMaximumFileSize")->setText(QStringLiteral("0.25"));
  find<QPushButton>("buttonSplit")->click();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "close-while-splitting") == 0) {
    sqlFile = argv[2];
    targetDirectory = argv[3];
    window = std::make_unique<gui::Gui>(std::make_unique<confirmingDialogs>(),
                                        adapter::NewSplitController);
    qAddPreRoutine([] { QTimer::singleShot(0, closeWhileSplitting); });
  } else if (argc == 4 && std::strcmp(argv[1], "splitting") == 0) {
    sqlFile = argv[2];
    targetDirectory = argv[3];
    static std::unique_ptr<pausingRenderer> pausing;
    window = std::make_unique<gui::Gui>(
        gui::NewNativeDialogs(),
        [](std::string file, std::string target, std::uint64_t size,
           adapter::SplitStatusRenderer& renderer, run::SplitOptions options) {
          pausing = std::make_unique<pausingRenderer>(renderer);
          return adapter::NewSplitController(std::move(file), std::move(target), size, *pausing,
                                             options);
        });
    qAddPreRoutine([] { QTimer::singleShot(0, showSplitting); });
  } else if (argc == 3 && std::strcmp(argv[1], "typed") == 0) {
    sqlFile = argv[2];
    window = gui::NewGui();
    qAddPreRoutine([] {
      QTimer::singleShot(
          0, [] { find<QLineEdit>("entrySQLFile")->setText(QString::fromStdString(sqlFile)); });
    });
  } else if (argc == 4 && std::strcmp(argv[1], "finished") == 0) {
    sqlFile = argv[2];
    targetDirectory = argv[3];
    window = gui::NewGui();
    qAddPreRoutine([] { QTimer::singleShot(0, fillAndSplit); });
  } else {
    std::fprintf(
        stderr,
        "usage: gui_driver close-while-splitting <dump> <target> | splitting <dump> <target> "
        "| typed <dump> | finished <dump> <target>\n");
    return 2;
  }
  window->BuildAndRun(config::version);
  // BuildAndRun ends the program itself once a split has been started.
  std::fputs("BuildAndRun returned after a split\n", stderr);
  return 3;
}
