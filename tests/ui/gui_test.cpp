#include <sys/stat.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QMutex>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <atomic>
#include <cmath>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../core/input/stallingproducer.h"
#include "core/output/runsummary.h"
#include "core/output/targetlock.h"
#include "core/run/splitrun.h"
#include "errors/commonerrors.h"
#include "ui/gui/card.h"
#include "ui/gui/dialogs.h"
#include "ui/gui/guardedapplication.h"
#include "ui/gui/mainwindow.h"
#include "ui/gui/nativedialogs.h"
#include "ui/gui/progresstext.h"
#include "ui/gui/theme.h"

using namespace halvorix;
using namespace halvorix::gui;
namespace fs = std::filesystem;

namespace {

// Answers the choosers from queues and records the dialogs instead of showing them.
class FakeDialogs final : public Dialogs {
 public:
  Result<std::string> chooseFile(QWidget* /*parent*/, const std::vector<FileFilter>& filters,
                                 const QString& startFolder) override {
    lastFilters = filters;
    startFolders << startFolder;
    return next(files);
  }
  Result<std::string> chooseDirectory(QWidget* /*parent*/, const QString& startFolder) override {
    startFolders << startFolder;
    return next(directories);
  }
  void showErrorDialog(const Error& err, QWidget* /*parent*/) override {
    errors.push_back(QString::fromStdString(err.message()));
  }
  void showInfoDialog(const QString& title, const QString& message, const QString& folder,
                      QWidget* /*parent*/) override {
    infos.push_back({title, message, folder});
  }
  void showWarningDialog(const QString& title, const QString& message, const QString& folder,
                         QWidget* /*parent*/) override {
    infos.push_back({title, message, folder, true});
  }
  bool confirm(const QString& /*title*/, const QString& question, const QString& confirm,
               const QString& keep, QWidget* /*parent*/) override {
    questions << question;
    buttons << confirm + " / " + keep;
    if (whileAsked) {
      return whileAsked();
    }
    if (answers.empty()) {
      return false;
    }
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
  }
  void dismissQuestion() override { dismissed = true; }

  std::deque<Result<std::string>> files;
  std::deque<Result<std::string>> directories;
  std::vector<FileFilter> lastFilters;
  QStringList startFolders;  // where each chooser opened
  QStringList errors;
  struct info {
    QString title;
    QString message;
    QString folder;  // offered to be opened
    bool warning = false;
  };
  std::vector<info> infos;
  QStringList questions;
  QStringList buttons;       // of each question: "confirm / keep"
  std::deque<bool> answers;  // to Confirm; none left: keep things as they are
  // When set, Confirm runs it while the question is open and returns its answer instead.
  std::function<bool()> whileAsked;
  bool dismissed = false;  // DismissQuestion was called

 private:
  static Result<std::string> next(std::deque<Result<std::string>>& answers) {
    if (answers.empty()) {
      return dialogCanceled;
    }
    Result<std::string> answer = answers.front();
    answers.pop_front();
    return answer;
  }
};

using Reports = run::SplitReports;

// Counts a run's reports when the test keeps them away from the window.
class CountingReports final : public Reports {
 public:
  void progress(std::int64_t /*bytesRead*/, std::int64_t /*total*/) override {}
  void finished(const MaybeError& /*err*/) override { ++done; }
  std::atomic<int> done{0};
};

// Passes a run's reports on to the window, pausing a millisecond at every 256th, so that a long
// run is still far from its end when the test stops it, however fast the machine.
class SlowedReports final : public Reports {
 public:
  explicit SlowedReports(Reports& window) : window_(window) {}
  void progress(std::int64_t bytesRead, std::int64_t total) override {
    if (++reports_ % 256 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    window_.progress(bytesRead, total);
  }
  void finished(const MaybeError& err) override { window_.finished(err); }

 private:
  Reports& window_;
  std::uint64_t reports_ = 0;
};

// A run's reports as the run sends them: bytes read of the dump's size (-1: not known), and
// its end.
void progress(Reports* run, std::int64_t bytesRead, std::int64_t total) {
  run->progress(bytesRead, total);
}
void finished(Reports* run, const MaybeError& err) { run->finished(err); }

// What the window asked a run for, and the reports it gave the run.
struct capturedRun {
  run::SplitRequest request;
  Reports* reports;
};

// The settings the window keeps between sessions, in the test's own folder (see main).
class windowSettings final : public QSettings {
 public:
  windowSettings()
      : QSettings(QSettings::IniFormat, QSettings::UserScope, "halvorix", "halvorix") {}
};

// Log lines written through Qt, kept for the tests that look for "Error".
QMutex logMutex;
QStringList logLines;
QtMessageHandler testLog = nullptr;
void keepLog(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtCriticalMsg) {
    QMutexLocker lock(&logMutex);
    logLines << message;
  }
  testLog(type, context, message);
}
bool logged(const QString& line) {
  QMutexLocker lock(&logMutex);
  return logLines.contains(line);
}

void writeDump(const fs::path& path, int rows) {
  std::ofstream dump(path, std::ios::binary);
  dump << "CREATE TABLE t (a INT, b TEXT);\n";
  for (int i = 0; i < rows; ++i) {
    dump << "INSERT INTO t VALUES (" << i << ",'a row of text that makes the dump grow');\n";
  }
}

// Rows of a dump whose split lasts long enough to be stopped or closed while it runs: about
// 290 MB, a few tenths of a second on a fast machine (at 400,000 rows a dump of one-row statements
// could be split whole between two looks at the window). Split at 4 MB: under 100 parts.
constexpr int longRunRows = 4000000;

// What the Finished message says of importing after the part files' folder.
const QString importAdvice = QStringLiteral(
    "\n\nThe dump was read as MySQL/MariaDB, as its beginning shows. Import the parts in "
    "numerical order, each on its own: from the server's page, with no "
    "database selected, when the dump selects its own; in phpMyAdmin untick \"Enable foreign key "
    "checks\". Both phpMyAdmin and Adminer take .sql.gz parts. The readme tells more.");

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

class GuiTest : public QObject {
  Q_OBJECT

 public slots:
  // Stands for the desktop's file manager in finishedDialogOpensTheFolder.
  void openUrl(const QUrl& url) { openedUrls << url; }

 private:
  std::unique_ptr<MainWindow> gui;
  FakeDialogs* dialogs = nullptr;
  std::vector<capturedRun> captured;
  CountingReports sink;  // outlives every window of the test
  std::unique_ptr<QTemporaryDir> temp;
  QList<QUrl> openedUrls;
  std::vector<std::unique_ptr<SlowedReports>> slowed;  // of the runs of a slowed window

  // A window over the real split, or, when capture is set, one whose runs report to `sink` and
  // are recorded in `captured` so that the test renders their reports itself; with `slow`, over
  // the real split whose reports come slowed down.
  void makeWindow(bool capture, bool slow = false) {
    auto fake = std::make_unique<FakeDialogs>();
    dialogs = fake.get();
    MainWindow::SplitRunFactory factory;
    if (slow) {
      factory = [this](run::SplitRequest request, Reports& reports) {
        slowed.push_back(std::make_unique<SlowedReports>(reports));
        return std::make_unique<run::SplitRun>(std::move(request), *slowed.back());
      };
    }
    if (capture) {
      factory = [this](run::SplitRequest request, Reports& reports) {
        captured.push_back({request, &reports});
        return std::make_unique<run::SplitRun>(std::move(request), sink);
      };
    }
    gui = std::make_unique<MainWindow>(std::move(fake), factory);
    gui->show();
  }

  template <class T>
  T* find(const char* name) {
    T* widget = gui->findChild<T*>(QString::fromLatin1(name));
    if (widget == nullptr) {
      qFatal("no widget %s", name);
    }
    return widget;
  }
  QLineEdit* entrySQLFile() { return find<QLineEdit>("entrySQLFile"); }
  QLineEdit* entryTargetDirectory() { return find<QLineEdit>("entryTargetDirectory"); }
  QLineEdit* entryMaximumFileSize() { return find<QLineEdit>("entryMaximumFileSize"); }
  QPushButton* buttonSplit() { return find<QPushButton>("buttonSplit"); }
  QPushButton* buttonCancel() { return find<QPushButton>("buttonCancel"); }
  QProgressBar* progressBar() { return find<QProgressBar>("progressBar"); }
  double bar() { return double(progressBar()->value()) / progressBar()->maximum(); }
  bool inControlsView() {
    return find<QWidget>("controlsUI")->isVisible() && !find<QWidget>("splittingUI")->isVisible();
  }
  bool inSplittingView() {
    return !find<QWidget>("controlsUI")->isVisible() && find<QWidget>("splittingUI")->isVisible();
  }
  fs::path dir() { return fs::path(temp->path().toStdString()); }
  QString path(const char* name) { return QString::fromStdString((dir() / name).string()); }

  // Fills the entries and presses Split.
  void split(const QString& sqlFile, const QString& target, const QString& size = "2") {
    entrySQLFile()->setText(sqlFile);
    entryTargetDirectory()->setText(target);
    entryMaximumFileSize()->setText(size);
    QVERIFY(buttonSplit()->isEnabled());
    buttonSplit()->click();
  }

 private slots:
  void initTestCase() { testLog = qInstallMessageHandler(keepLog); }

  void init() {
    windowSettings().clear();  // every test starts as a first session
    sink.done = 0;
    temp = std::make_unique<QTemporaryDir>();
    QVERIFY(temp->isValid());
    captured.clear();
    QMutexLocker lock(&logMutex);
    logLines.clear();
  }

  void cleanup() {
    gui.reset();
    slowed.clear();
    temp.reset();
  }

  void startState() {
    makeWindow(false);
    QVERIFY(!buttonSplit()->isEnabled());
    QCOMPARE(entryMaximumFileSize()->text(), QStringLiteral("2"));
    QCOMPARE(entrySQLFile()->text(), QString());
    QCOMPARE(entryTargetDirectory()->text(), QString());
    QCOMPARE(entrySQLFile()->placeholderText(), QString());
    QVERIFY(inControlsView());
    QCOMPARE(bar(), 0.0);

    QWidget* window = gui.get();
    QCOMPARE(window->windowTitle(), QStringLiteral("Halvorix"));
    QCOMPARE(window->size(), QSize(485, 478).expandedTo(window->layout()->totalMinimumSize()));
    qInfo() << "window size" << window->size();
    QCOMPARE(window->minimumSize(), window->size());  // the first size is the smallest
    QCOMPARE(window->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    QCOMPARE(find<QLabel>("versionLabel")->text(), QStringLiteral("Version 1.1.0"));
    QVERIFY(find<QLabel>("supportLink")->text().contains("href=\"mailto:support@halvorix.app\""));
    QVERIFY(find<QLabel>("supportLink")->text().contains(">Support<"));
    QVERIFY(find<QLabel>("homepage")->text().contains("href=\"https://halvorix.app\""));
    QVERIFY(find<QLabel>("homepage")->text().contains(">halvorix.app<"));
    QVERIFY(find<QLabel>("homepage")->openExternalLinks());

    // The splitting card lines up with the size card, whatever its own texts.
    QCOMPARE(find<Card>("headlineSplitting")->exactMinimumSize().width(),
             qreal(float(find<Card>("headlineMaximumFileSize")->exactMinimumSize().width())));

    // The meta column: the logo on top, version and links at the bottom of a dark column.
    const QImage shot = window->grab().toImage();
    auto* meta = find<QWidget>("metaUI");
    const QPoint bottomLeft = meta->mapTo(window, QPoint(2, meta->height() - 3));
    QCOMPARE(shot.pixelColor(bottomLeft), QColor(0x13, 0x31, 0x46));
    auto* image = find<QWidget>("image");
    auto* versionLabel = find<QWidget>("versionLabel");
    QVERIFY(image->mapTo(window, QPoint()).y() < 20);
    QVERIFY(versionLabel->mapTo(window, QPoint()).y() > window->height() / 2);
  }

  void typingStartsInTheSQLFileEntryAndTabFollowsTheControls() {
    makeWindow(false);
    QVERIFY(QTest::qWaitForWindowActive(gui.get()));
    QCOMPARE(QApplication::focusWidget(), entrySQLFile());
    entryTargetDirectory()->setText(path("out"));
    QTest::keyClicks(QApplication::focusWidget(), "/tmp");
    QCOMPARE(entrySQLFile()->text(), QStringLiteral("/tmp"));
    const QStringList order = {"buttonSQLFileSelector",
                               "entryTargetDirectory",
                               "buttonTargetDirectorySelector",
                               "entryMaximumFileSize",
                               "checkCompressParts",
                               "comboImportTool",
                               "buttonSplit",  // enabled now: /tmp exists, the target is given
                               "supportLink",  // the links next, with nothing unseen before them
                               "homepage",
                               "entrySQLFile"};
    for (const QString& name : order) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QCOMPARE(QApplication::focusWidget()->objectName(), name);
      if (auto* label = qobject_cast<QLabel*>(QApplication::focusWidget())) {
        QVERIFY2(label->hasSelectedText(), qPrintable(name));  // its link shows the focus
      }
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("homepage"));
    QVERIFY(find<QLabel>("homepage")->hasSelectedText());
  }

  void keyboard() {
    makeWindow(true);
    QVERIFY(QTest::qWaitForWindowActive(gui.get()));
    writeDump(dir() / "dump.sql", 1);
    // "Browse…" by name, for screen readers too; Enter on it opens its chooser.
    for (const char* name : {"buttonSQLFileSelector", "buttonTargetDirectorySelector"}) {
      auto* browse = find<QPushButton>(name);
      QCOMPARE(browse->text(), QStringLiteral("Browse…"));
      QCOMPARE(browse->accessibleName(), QStringLiteral("Browse…"));
      QVERIFY(browse->toolTip().startsWith(QStringLiteral("Browse… for the ")));
    }
    find<QPushButton>("buttonTargetDirectorySelector")->setFocus();
    QTest::keyClick(find<QPushButton>("buttonTargetDirectorySelector"), Qt::Key_Return);
    QCOMPARE(dialogs->startFolders.size(), 1);
    // Enter on the focused Split button splits.
    entrySQLFile()->setText(path("dump.sql"));
    buttonSplit()->setFocus();
    QTest::keyClick(buttonSplit(), Qt::Key_Return);
    QCOMPARE(captured.size(), std::size_t(1));
    QVERIFY(inSplittingView());
    QCOMPARE(QApplication::focusWidget(), find<QWidget>("splittingUI"));  // not Cancel
    // Esc cancels the split.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(inControlsView());
    QCOMPARE(QApplication::focusWidget(), buttonSplit());
    QTRY_COMPARE(sink.done.load(), 1);
    finished(captured[0].reports, canceledError);
    QTRY_VERIFY(logged("Error: canceled"));
    // Esc in the controls does nothing; Ctrl+Q closes the window.
    QTest::keyClick(buttonSplit(), Qt::Key_Escape);
    QCOMPARE(captured.size(), std::size_t(1));
    QVERIFY(gui->isVisible());
    QTest::keyClick(buttonSplit(), Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(!gui->isVisible());
  }

  void ctrlQDuringASplitAsksFirst() {
    makeWindow(true);
    QVERIFY(QTest::qWaitForWindowActive(gui.get()));
    writeDump(dir() / "dump.sql", 1);
    split(path("dump.sql"), path("out"));
    QTest::keyClick(gui.get(), Qt::Key_Q, Qt::ControlModifier);  // "Keep Splitting"
    QCOMPARE(dialogs->questions.size(), 1);
    QVERIFY(inSplittingView());
    QTRY_COMPARE(sink.done.load(), 1);
    finished(captured[0].reports, std::nullopt);
    QTRY_VERIFY(inControlsView());
    QTest::keyClick(gui.get(), Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(!gui->isVisible());
    QCOMPARE(dialogs->questions.size(), 1);
  }

  void enterInAnEntryPressesSplitWhenItIsEnabled() {
    makeWindow(true);
    writeDump(dir() / "dump.sql", 1);
    // Disabled: Enter does nothing.
    entrySQLFile()->setText(path("missing.sql"));
    QTest::keyClick(entrySQLFile(), Qt::Key_Return);
    QVERIFY(captured.empty());
    QVERIFY(inControlsView());
    // Enabled: Enter in any of the three entries starts the run.
    entrySQLFile()->setText(path("dump.sql"));
    dialogs->answers = {true, true};  // remove the part of the run before
    const char* const entries[] = {"entrySQLFile", "entryTargetDirectory", "entryMaximumFileSize"};
    for (const char* name : entries) {
      QTest::keyClick(find<QLineEdit>(name), Qt::Key_Return);
      QVERIFY2(inSplittingView(), name);
      QTRY_COMPARE(sink.done.load(), int(captured.size()));
      buttonCancel()->click();
    }
    QCOMPARE(captured.size(), std::size(entries));
    QCOMPARE(captured[0].request.targetDir, (dir() / "dump_split").string());
  }

  void windowResizesAndItsFieldsWiden_data() {
    QTest::addColumn<int>("extraWidth");
    QTest::addColumn<int>("extraHeight");
    QTest::newRow("smallest") << 0 << 0;
    QTest::newRow("wider") << 300 << 0;
    QTest::newRow("maximised") << 1000 << 400;
  }
  void windowResizesAndItsFieldsWiden() {
    QFETCH(int, extraWidth);
    QFETCH(int, extraHeight);
    makeWindow(false);
    QWidget* window = gui.get();
    const QSize smallest = window->minimumSize();
    QCOMPARE(smallest, QSize(485, 478).expandedTo(window->layout()->totalMinimumSize()));
    const int entryAtSmallest = entrySQLFile()->width();
    window->resize(smallest + QSize(extraWidth, extraHeight));
    QTRY_COMPARE(window->size(), smallest + QSize(extraWidth, extraHeight));
    QTRY_COMPARE(entrySQLFile()->width(), entryAtSmallest + extraWidth);  // all of the new room
    QCOMPARE(entryTargetDirectory()->width(), entrySQLFile()->width());
    QCOMPARE(entryMaximumFileSize()->width(), entryAtSmallest + extraWidth +
                                                  find<QWidget>("buttonSQLFileSelector")->width() +
                                                  8);  // under the row of field and button
    // Nothing falls off the right edge.
    for (QWidget* w : {static_cast<QWidget*>(find<QPushButton>("buttonSQLFileSelector")),
                       static_cast<QWidget*>(buttonSplit())}) {
      QVERIFY(w->mapTo(window, QPoint(w->width(), 0)).x() <= window->width());
    }
    // A path longer than its field is read whole in its tooltip.
    const QString longPath = "/home/me/" + QString(300, 'x') + "/dump.sql";
    entrySQLFile()->setText(longPath);
    QCOMPARE(entrySQLFile()->toolTip(), longPath);
    QCOMPARE(entryTargetDirectory()->toolTip(), entryTargetDirectory()->text());
    // Never smaller than the first size.
    window->resize(100, 100);
    QCOMPARE(window->size(), smallest);
  }

  // The window opens as it was left: size, maximum, gzip choice; the target is proposed beside
  // each dump, wherever the last one went.
  void settingsAreRemembered_data() {
    QTest::addColumn<QString>("target");        // of the first session's split
    QTest::addColumn<QString>("nextProposal");  // for a dump in the folder "later"
    QTest::newRow("target elsewhere") << "mine/shop_parts"
                                      << "later/next_split";
    QTest::newRow("target beside the dump") << "shop_split"
                                            << "later/next_split";
    QTest::newRow("target's folder gone") << "gone/shop_split"
                                          << "later/next_split";
  }
  void settingsAreRemembered() {
    QFETCH(QString, target);
    QFETCH(QString, nextProposal);
    makeWindow(true);
    QCOMPARE(entryMaximumFileSize()->text(), QStringLiteral("2"));  // a first session's
    writeDump(dir() / "shop.sql", 1);
    fs::create_directories(dir() / "mine");
    fs::create_directories(dir() / "later");
    writeDump(dir() / "later" / "next.sql", 1);
    const QSize size = gui->minimumSize() + QSize(120, 40);
    gui->resize(size);
    find<QCheckBox>("checkCompressParts")->setChecked(true);
    split(path("shop.sql"), path(qPrintable(target)), "1.5");
    QTRY_COMPARE(sink.done.load(), 1);
    finished(captured[0].reports, std::nullopt);
    QTRY_VERIFY(inControlsView());
    find<QCheckBox>("checkCompressParts")->setChecked(false);  // after the split: not kept
    gui->close();
    if (target.startsWith("gone")) {
      fs::remove_all(dir() / "gone");
    }

    makeWindow(false);
    QCOMPARE(gui->size(), size);
    QCOMPARE(entryMaximumFileSize()->text(), QStringLiteral("1.5"));
    QVERIFY(find<QCheckBox>("checkCompressParts")->isChecked());
    entrySQLFile()->setText(path("later/next.sql"));
    QCOMPARE(entryTargetDirectory()->text(), path(qPrintable(nextProposal)));
  }

  void choosersOpenAtTheFolderInTheirField_data() {
    QTest::addColumn<QString>("sqlFile");  // the fields' texts, in the test's folder
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("fileStart");  // where each chooser opens
    QTest::addColumn<QString>("targetStart");
    QTest::newRow("both there") << "dumps/shop.sql"
                                << "parts"
                                << "dumps"
                                << "parts";
    QTest::newRow("target not made yet") << "dumps/shop.sql"
                                         << "parts/shop/new"
                                         << "dumps"
                                         << "parts";
    QTest::newRow("empty target: the dump's folder") << "dumps/shop.sql"
                                                     << ""
                                                     << "dumps"
                                                     << "dumps";
    QTest::newRow("a folder in the dump's field") << "dumps"
                                                  << ""
                                                  << "dumps"
                                                  << "dumps";
    QTest::newRow("nothing yet") << ""
                                 << ""
                                 << "-"
                                 << "-";
  }
  void choosersOpenAtTheFolderInTheirField() {
    QFETCH(QString, sqlFile);
    QFETCH(QString, target);
    QFETCH(QString, fileStart);
    QFETCH(QString, targetStart);
    makeWindow(false);
    fs::create_directories(dir() / "dumps");
    fs::create_directories(dir() / "parts");
    writeDump(dir() / "dumps" / "shop.sql", 1);
    auto inTemp = [this](const QString& name) {
      return name.isEmpty() ? QString() : name == "-" ? QString() : path(qPrintable(name));
    };
    entrySQLFile()->setText(inTemp(sqlFile));
    entryTargetDirectory()->setText(inTemp(target));
    find<QPushButton>("buttonSQLFileSelector")->click();
    find<QPushButton>("buttonTargetDirectorySelector")->click();
    QCOMPARE(dialogs->startFolders, (QStringList{inTemp(fileStart), inTemp(targetStart)}));
  }

  void typedPathProposesTheTarget() {
    makeWindow(false);
    writeDump(dir() / "a.sql", 1);
    writeDump(dir() / "b.dump", 1);
    fs::create_directory(dir() / "folder.sql");
    // Typed character by character: only a path that names a file proposes.
    QTest::keyClicks(entrySQLFile(), path("a.sq"));
    QCOMPARE(entryTargetDirectory()->text(), QString());
    QTest::keyClick(entrySQLFile(), Qt::Key_L);
    QCOMPARE(entryTargetDirectory()->text(), path("a_split"));
    // Pasted over: a proposal replaces the one before.
    entrySQLFile()->setText(path("b.dump"));
    QCOMPARE(entryTargetDirectory()->text(), path("b_split"));
    // A directory proposes nothing, and leaves the proposal there.
    entrySQLFile()->setText(path("folder.sql"));
    QCOMPARE(entryTargetDirectory()->text(), path("b_split"));
    // A target the user typed after the dump stays for that dump; the next dump takes the
    // target along (targetFollowsTheDump has the cases).
    entryTargetDirectory()->setText("/mine");
    QCOMPARE(entryTargetDirectory()->text(), QStringLiteral("/mine"));
    entrySQLFile()->setText(path("a.sql"));
    QCOMPARE(entryTargetDirectory()->text(), path("a_split"));
    entryTargetDirectory()->clear();
    entrySQLFile()->setText(path("b.dump"));
    QCOMPARE(entryTargetDirectory()->text(), path("b_split"));
    // A chosen dump replaces even a typed target, and a later typed dump replaces that proposal.
    entryTargetDirectory()->setText("/mine");
    dialogs->files.push_back(path("a.sql").toStdString());
    find<QPushButton>("buttonSQLFileSelector")->click();
    QCOMPARE(entryTargetDirectory()->text(), path("a_split"));
    entrySQLFile()->setText(path("b.dump"));
    QCOMPARE(entryTargetDirectory()->text(), path("b_split"));
    // A dump typed relative to the working folder proposes a target that says where it is.
    const QString working = QDir::currentPath();
    QDir::setCurrent(path("folder.sql"));
    entrySQLFile()->setText(QStringLiteral("../a.sql"));
    QDir::setCurrent(working);
    QCOMPARE(entryTargetDirectory()->text(), path("a_split"));
  }

  // Steps: "dump NAME" types a dump path, "choose NAME" takes one from the chooser, "target X"
  // types a target, "pick X" takes one from the chooser. NAMEs lie in the test's folder.
  void targetFollowsTheDump_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("target");
    QTest::newRow("typed after the dump: kept")
        << QStringList{"dump a.sql", "target /mine"} << "/mine";
    QTest::newRow("typed, then another dump: follows it")
        << QStringList{"dump a.sql", "target /mine", "dump b.sql"} << "b_split";
    QTest::newRow("typed before the dump: follows it")
        << QStringList{"target /mine", "dump a.sql"} << "a_split";
    QTest::newRow("picked after the dump: kept")
        << QStringList{"dump a.sql", "pick /picked"} << "/picked";
    QTest::newRow("picked, then a chosen dump: follows it")
        << QStringList{"dump a.sql", "pick /picked", "choose b.sql"} << "b_split";
    QTest::newRow("picked, then a typed dump: follows it")
        << QStringList{"choose a.sql", "pick /picked", "dump b.sql"} << "b_split";
    QTest::newRow("a path that names no file proposes nothing")
        << QStringList{"dump a.sql", "target /mine", "dump missing.sql"} << "/mine";
    QTest::newRow("... until it names one")
        << QStringList{"dump a.sql", "target /mine", "dump missing.sql", "dump b.sql"} << "b_split";
  }
  void targetFollowsTheDump() {
    QFETCH(QStringList, steps);
    QFETCH(QString, target);
    makeWindow(false);
    writeDump(dir() / "a.sql", 1);
    writeDump(dir() / "b.sql", 1);
    for (const QString& step : steps) {
      const QString what = step.section(' ', 0, 0);
      const QString value = step.section(' ', 1);
      if (what == "dump") {
        entrySQLFile()->setText(path(qPrintable(value)));
      } else if (what == "choose") {
        dialogs->files.push_back(path(qPrintable(value)).toStdString());
        find<QPushButton>("buttonSQLFileSelector")->click();
      } else if (what == "target") {
        entryTargetDirectory()->setText(value);
      } else {
        dialogs->directories.push_back(value.toStdString());
        find<QPushButton>("buttonTargetDirectorySelector")->click();
      }
    }
    QCOMPARE(entryTargetDirectory()->text(),
             target.startsWith('/') ? target : path(qPrintable(target)));
  }

  void dumpFromTheCommandLineFillsTheEntry() {
    writeDump(dir() / "shop.sql", 1);
    auto fake = std::make_unique<FakeDialogs>();
    gui = std::make_unique<MainWindow>(std::move(fake));
    gui->setSqlFile(QString::fromStdString((dir() / "shop.sql").string()));
    gui->show();
    QCOMPARE(entrySQLFile()->text(), path("shop.sql"));
    QCOMPARE(entryTargetDirectory()->text(), path("shop_split"));
    QVERIFY(buttonSplit()->isEnabled());
  }

  void nativeDialogsAreWindowModalAndReturnAtOnce() {
    QWidget parent;
    parent.show();
    auto native = std::make_unique<NativeDialogs>();
    native->showError(Error("disk full"), &parent);  // returns: not exec()
    native->showError(canceledError, &parent);       // only logged
    native->showInfoDialog("Finished", "All done!", QString(), &parent);
    const auto boxes = parent.findChildren<QMessageBox*>();
    QCOMPARE(boxes.size(), 2);
    QCOMPARE(boxes[0]->windowTitle(), QStringLiteral("Error"));
    QCOMPARE(boxes[0]->text(), QStringLiteral("disk full"));
    QCOMPARE(boxes[1]->windowTitle(), QStringLiteral("Finished"));
    QCOMPARE(boxes[1]->text(), QStringLiteral("All done!"));
    for (QMessageBox* box : boxes) {
      QVERIFY(box->isVisible());
      QCOMPARE(box->windowModality(), Qt::WindowModal);
      QCOMPARE(box->standardButtons(), QMessageBox::Ok);
    }
    QVERIFY(logged("Error: disk full"));
    QVERIFY(logged("Error: canceled"));
  }

  void finishedDialogOpensTheFolder() {
    QWidget parent;
    parent.show();
    openedUrls.clear();
    QDesktopServices::setUrlHandler("file", this, "openUrl");
    auto native = std::make_unique<NativeDialogs>();
    native->showInfoDialog("Finished", "All done!", temp->path(), &parent);
    auto* box = parent.findChild<QMessageBox*>();
    QVERIFY(box != nullptr);
    QCOMPARE(box->defaultButton(), box->button(QMessageBox::Ok));
    auto* open = box->findChild<QPushButton*>("buttonOpenFolder");
    QVERIFY(open != nullptr);
    QCOMPARE(open->text(), QStringLiteral("Open Folder"));
    open->click();
    QDesktopServices::unsetUrlHandler("file");
    QCOMPARE(openedUrls, QList<QUrl>{QUrl::fromLocalFile(temp->path())});
  }

  void embeddedImages() {
    QCOMPARE(QImage(":/icon.png").size(), QSize(512, 562));
    QCOMPARE(QImage(":/appicon.png").size(), QSize(1024, 1024));
    QVERIFY(QImage(":/appicon.png").hasAlphaChannel());
    const QImage background(":/metaBG.png");
    QCOMPARE(background.size(), QSize(10, 10));
    for (int y = 0; y < 10; ++y) {
      for (int x = 0; x < 10; ++x) {
        QCOMPARE(background.pixelColor(x, y), QColor(19, 49, 70));
      }
    }
  }

  void targetProposal_data() {
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("proposed");
    QTest::newRow("sql") << "/data/dump.sql"
                         << "/data/dump_split";
    QTest::newRow("two extensions") << "/data/archive.tar.gz"
                                    << "/data/archive.tar_split";
    QTest::newRow("no extension") << "/data/dump"
                                  << "/data/dump_split";
    QTest::newRow("extension only") << "/data/.sql"
                                    << "/data/_split";
    QTest::newRow("dot in directory") << "/data.d/dump"
                                      << "/data.d/dump_split";
    QTest::newRow("relative") << "dump.sql"
                              << "./dump_split";
  }
  void targetProposal() {
    QFETCH(QString, chosen);
    QFETCH(QString, proposed);
    makeWindow(false);
    entryTargetDirectory()->setText("/typed/before");
    dialogs->files.push_back(chosen.toStdString());
    find<QPushButton>("buttonSQLFileSelector")->click();
    QCOMPARE(entrySQLFile()->text(), chosen);
    QCOMPARE(entryTargetDirectory()->text(), proposed);  // replaces what was typed
    QCOMPARE(dialogs->lastFilters.size(), std::size_t(2));
    QCOMPARE(dialogs->lastFilters[0].name, QStringLiteral("SQL files"));
    QCOMPARE(dialogs->lastFilters[0].patterns,
             (QStringList{"*.sql", "*.sql.gz", "*.sql.bz2", "*.sql.xz", "*.sql.zst"}));
    QCOMPARE(dialogs->lastFilters[1].name, QStringLiteral("All files"));
    QCOMPARE(dialogs->lastFilters[1].patterns, QStringList{"*"});  // files without extension too
  }

  void choosers() {
    makeWindow(false);
    entrySQLFile()->setText("/a.sql");
    entryTargetDirectory()->setText("/b");
    // Dismissed: logged, no dialog, nothing changes.
    find<QPushButton>("buttonSQLFileSelector")->click();
    find<QPushButton>("buttonTargetDirectorySelector")->click();
    QVERIFY(dialogs->errors.isEmpty());
    QVERIFY(logged("Error: dialog canceled"));
    // Any other failure: its dialog, nothing changes.
    dialogs->files.push_back(Error("no portal available"));
    dialogs->directories.push_back(Error("permission denied"));
    find<QPushButton>("buttonSQLFileSelector")->click();
    find<QPushButton>("buttonTargetDirectorySelector")->click();
    QCOMPARE(dialogs->errors, (QStringList{"no portal available", "permission denied"}));
    QCOMPARE(entrySQLFile()->text(), QStringLiteral("/a.sql"));
    QCOMPARE(entryTargetDirectory()->text(), QStringLiteral("/b"));
    // A chosen directory replaces the target.
    dialogs->directories.push_back(std::string("/chosen"));
    find<QPushButton>("buttonTargetDirectorySelector")->click();
    QCOMPARE(entryTargetDirectory()->text(), QStringLiteral("/chosen"));
  }

  void splitEnabledExactlyWhenThePathExists() {
    makeWindow(false);
    auto* reason = find<QLabel>("labelSplitDisabled");
    QCOMPARE(reason->text(), QStringLiteral("Choose the SQL file to split"));
    writeDump(dir() / "dump.sql", 1);
    entrySQLFile()->setText(path("missing.sql"));
    QVERIFY(!buttonSplit()->isEnabled());
    QCOMPARE(reason->text(), QStringLiteral("No file at this path"));
    entrySQLFile()->setText(path("dump.sql/more"));  // a file taken for a directory
    QCOMPARE(reason->text(), QStringLiteral("No file at this path"));
    entrySQLFile()->setText(path("dump.sql"));
    QVERIFY(buttonSplit()->isEnabled());
    QCOMPARE(reason->text(), QString());
    entryTargetDirectory()->setText(path("nowhere"));  // other entries leave it alone
    entryMaximumFileSize()->setText("");
    QVERIFY(buttonSplit()->isEnabled());
    entrySQLFile()->setText(temp->path());  // a directory counts as well
    QVERIFY(buttonSplit()->isEnabled());
    entrySQLFile()->setText(path("dump.sq"));
    QVERIFY(!buttonSplit()->isEnabled());
    entrySQLFile()->setText("");
    QVERIFY(!buttonSplit()->isEnabled());
    QCOMPARE(reason->text(), QStringLiteral("Choose the SQL file to split"));
  }

  // A target that names no folder disables Split, with a hint, and Enter does nothing: an empty
  // one took the window down with an exception.
  void splitDisabledWhileTheTargetIsNoUsableFolder_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("reason");
    QTest::newRow("empty") << QString() << QStringLiteral("Choose the target folder");
    QTest::newRow("blank") << QStringLiteral("   ") << QStringLiteral("Choose the target folder");
    QTest::newRow("a file") << QStringLiteral("dump.sql")
                            << QStringLiteral("The target is a file, not a folder");
  }
  void splitDisabledWhileTheTargetIsNoUsableFolder() {
    QFETCH(QString, target);
    QFETCH(QString, reason);
    makeWindow(true);
    writeDump(dir() / "dump.sql", 1);
    entrySQLFile()->setText(path("dump.sql"));
    QVERIFY(buttonSplit()->isEnabled());
    entryTargetDirectory()->setText(target.trimmed().isEmpty() ? target : path(qPrintable(target)));
    QVERIFY(!buttonSplit()->isEnabled());
    QCOMPARE(find<QLabel>("labelSplitDisabled")->text(), reason);
    for (QLineEdit* entry : {entrySQLFile(), entryTargetDirectory()}) {
      QTest::keyClick(entry, Qt::Key_Return);
    }
    QVERIFY(captured.empty());
    QVERIFY(inControlsView());
    entryTargetDirectory()->setText(path("out"));
    QVERIFY(buttonSplit()->isEnabled());
    QCOMPARE(find<QLabel>("labelSplitDisabled")->text(), QString());
  }

  // An exception that an event handler lets out ends at the application, which tells it, and the
  // window goes on.
  void anExceptionInTheWindowIsToldNotFatal() {
    auto* app = static_cast<GuardedApplication*>(QCoreApplication::instance());
    QString told;
    app->setOnFailure([&told](const QString& text) { told = text; });
    struct Throwing : QObject {
      bool event(QEvent*) override { throw std::runtime_error("cannot make absolute path"); }
    } throwing;
    QCoreApplication::postEvent(&throwing, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
    app->setOnFailure({});
    QVERIFY2(told.contains(QStringLiteral("cannot make absolute path")), qPrintable(told));
  }

  void sizeAcceptedAsBytes_data() {
    QTest::addColumn<QString>("size");
    QTest::addColumn<quint64>("bytes");
    QTest::newRow("3") << "3" << quint64(3145728);
    QTest::newRow("plus sign") << "+1" << quint64(1048576);
    QTest::newRow("decimal") << "1.5" << quint64(1572864);
    QTest::newRow("fraction of a byte dropped") << "0.3" << quint64(314572);  // 314572.8
    QTest::newRow("no whole part") << ".5" << quint64(524288);
    QTest::newRow("point at the end") << "2." << quint64(2097152);
    QTest::newRow("smallest") << "0.001" << quint64(1048);
    QTest::newRow("largest") << "17592186044415" << quint64(18446744073708503040ULL);
  }
  void sizeAcceptedAsBytes() {
    QFETCH(QString, size);
    QFETCH(quint64, bytes);
    makeWindow(true);
    writeDump(dir() / "dump.sql", 1);
    split(path("dump.sql"), path("out"), size);
    QCOMPARE(captured.size(), std::size_t(1));
    QCOMPARE(captured[0].request.maxPartSize, bytes);
    QCOMPARE(captured[0].request.dump, (dir() / "dump.sql").string());
    QCOMPARE(captured[0].request.targetDir, (dir() / "out").string());
    QVERIFY(!captured[0].request.gzipParts);
    QVERIFY(inSplittingView());
    QTRY_COMPARE(sink.done.load(), 1);  // let the run end before the window goes
  }

  // "Import with" sets the request's tool as --for does, the dialect its name says with it.
  void importWithSetsTheRequestsTool_data() {
    QTest::addColumn<QString>("tool");
    QTest::addColumn<int>("importTool");
    QTest::addColumn<int>("toolDialect");  // -1: none
    const int none = -1;
    QTest::newRow("own client") << "" << int(sql::ImportTool::Client) << none;
    QTest::newRow("mysql") << "mysql" << int(sql::ImportTool::Client) << int(sql::Dialect::MySQL);
    QTest::newRow("phpMyAdmin") << "phpmyadmin" << int(sql::ImportTool::PhpMyAdmin)
                                << int(sql::Dialect::MySQL);
    QTest::newRow("Adminer") << "adminer" << int(sql::ImportTool::Adminer) << none;
    QTest::newRow("psql") << "psql" << int(sql::ImportTool::Client)
                          << int(sql::Dialect::PostgreSQL);
    QTest::newRow("query tool") << "query-tool" << int(sql::ImportTool::QueryTool) << none;
  }
  void importWithSetsTheRequestsTool() {
    QFETCH(QString, tool);
    QFETCH(int, importTool);
    QFETCH(int, toolDialect);
    makeWindow(true);
    if (toolDialect == int(sql::Dialect::PostgreSQL) ||
        importTool == int(sql::ImportTool::QueryTool)) {
      std::ofstream(dir() / "dump.sql", std::ios::binary)
          << "--\n-- PostgreSQL database dump\n--\nCREATE TABLE t (a int);\n";
    } else {
      writeDump(dir() / "dump.sql", 1);
    }
    auto* box = find<QComboBox>("comboImportTool");
    QCOMPARE(box->currentIndex(), 0);  // the dump's own client unless chosen
    box->setCurrentIndex(box->findData(tool));
    QVERIFY(box->currentIndex() >= 0);
    split(path("dump.sql"), path("out"));
    QCOMPARE(captured.size(), std::size_t(1));
    QCOMPARE(int(captured[0].request.importTool), importTool);
    QCOMPARE(captured[0].request.toolDialect ? int(*captured[0].request.toolDialect) : -1,
             toolDialect);
    QTRY_COMPARE(sink.done.load(), 1);
  }

  void sizeRefused_data() {
    const QString range = "the maximum file size must be from 0.001 to 17592186044415 megabytes";
    auto notANumber = [](const QString& text) {
      return "the maximum file size \"" + text + "\" is not a number of megabytes such as 2 or 1.5";
    };
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("message");
    // Texts that a paste or a stray point brings into the entry.
    for (const char* text : {"", ".", "+", "1.5.2", "1e3", "-3", "1,5", "inf", " 2"}) {
      QTest::newRow(*text ? text : "empty") << text << notANumber(text);
    }
    QTest::newRow("zero") << "0" << range;
    QTest::newRow("below a thousandth") << "0.0009" << range;
    QTest::newRow("bytes beyond 64 bits") << "17592186044416" << range;
    QTest::newRow("beyond 64 bits") << "9223372036854775808" << range;
  }
  void sizeRefused() {
    QFETCH(QString, size);
    QFETCH(QString, message);
    makeWindow(true);
    writeDump(dir() / "dump.sql", 1);
    progressBar()->setValue(5000);
    split(path("dump.sql"), path("out"), size);
    QCOMPARE(dialogs->errors, QStringList{message});
    QVERIFY(inControlsView());
    QVERIFY(captured.empty());  // no run
    QCOMPARE(bar(), 0.0);       // it passed through the splitting view, which reset the bar
    QVERIFY(logged("Error: " + message));
  }

  // A dump of one comment: its runs write nothing, however small the parts.
  void manyPartsAreAskedAbout_data() {
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("size");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("answer");
    QTest::newRow("1,000 parts") << qint64(1048000) << "0.001" << false << false;
    QTest::newRow("1,001 parts, split") << qint64(1048001) << "0.001" << true << true;
    QTest::newRow("1,001 parts, size changed") << qint64(1048001) << "0.001" << true << false;
    QTest::newRow("at 1 MB") << qint64(1048001) << "1" << false << false;
  }
  void manyPartsAreAskedAbout() {
    QFETCH(qint64, bytes);
    QFETCH(QString, size);
    QFETCH(bool, asked);
    QFETCH(bool, answer);
    makeWindow(true);
    QVERIFY(QTest::qWaitForWindowActive(gui.get()));
    std::ofstream(dir() / "shop.sql") << "-- " << std::string(std::size_t(bytes) - 4, 'x') << "\n";
    QCOMPARE(fs::file_size(dir() / "shop.sql"), std::uintmax_t(bytes));
    dialogs->answers.push_back(answer);
    split(path("shop.sql"), path("out"), size);
    QCOMPARE(dialogs->questions.size(), asked ? 1 : 0);
    if (asked) {
      QCOMPARE(dialogs->questions[0],
               "At 0.001 MB each, shop.sql makes about 1,001 part files. Split it into that many "
               "files?");
      QCOMPARE(dialogs->buttons[0], QStringLiteral("Split into 1,001 Files / Change the Size"));
    }
    const bool runs = !asked || answer;
    QCOMPARE(inSplittingView(), runs);
    if (!runs) {
      QCOMPARE(QApplication::focusWidget(), entryMaximumFileSize());
      QTest::qWait(50);
      QCOMPARE(sink.done.load(), 0);  // never started
    } else {
      QTRY_COMPARE(sink.done.load(), 1);
    }
  }

  void progressText_data() {
    QTest::addColumn<qint64>("parts");
    QTest::addColumn<qint64>("current");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("text");
    const qint64 mb = 1048576;
    QTest::newRow("start") << qint64(0) << qint64(0) << 290 * mb << 0.0
                           << "0 part files so far · 0.0 of 290.0 MB";
    QTest::newRow("too soon for the time left")
        << qint64(1) << 10 * mb << 290 * mb << 0.4 << "1 part file so far · 10.0 of 290.0 MB";
    QTest::newRow("a quarter in 7 s") << qint64(12) << 72 * mb + mb / 2 << 290 * mb << 7.0
                                      << "12 part files so far · 72.5 of 290.0 MB · 00:21 left";
    QTest::newRow("minutes") << qint64(3) << mb << 100 * mb << 10.0
                             << "3 part files so far · 1.0 of 100.0 MB · 16:30 left";
    QTest::newRow("hours") << qint64(3) << mb << 1000 * mb << 10.0
                           << "3 part files so far · 1.0 of 1000.0 MB · 2:46:30 left";
    QTest::newRow("all read") << qint64(40) << 290 * mb << 290 * mb << 9.0
                              << "40 part files so far · 290.0 of 290.0 MB · 00:00 left";
    QTest::newRow("empty dump") << qint64(0) << qint64(0) << qint64(0) << 1.0
                                << "0 part files so far · 0.0 of 0.0 MB · 00:00 left";
    QTest::newRow("a pipe") << qint64(5) << 24 * mb << qint64(-1) << 3.0
                            << "5 part files so far · 24.0 MB read";
  }
  void progressText() {
    QFETCH(qint64, parts);
    QFETCH(qint64, current);
    QFETCH(qint64, total);
    QFETCH(double, seconds);
    QFETCH(QString, text);
    QCOMPARE(gui::progressText(parts, current, total, seconds), text);
  }

  void progressShowsPartsMegabytesAndPercentInTheTitle() {
    makeWindow(true);
    writeDump(dir() / "dump.sql", 1);
    split(path("dump.sql"), path("out"));
    QCOMPARE(gui->windowTitle(), QStringLiteral("0% — Halvorix"));
    Reports* run = captured.at(0).reports;
    progress(run, 42 * 1048576, 100 * 1048576);
    QTRY_COMPARE(gui->windowTitle(), QStringLiteral("42% — Halvorix"));
    QTRY_VERIFY(find<QLabel>("labelSplitStatus")->text().contains(" · 42.0 of 100.0 MB"));
    // Without a total: busy, with the megabytes read.
    progress(run, 3 * 1048576, -1);
    QTRY_COMPARE(gui->windowTitle(), QStringLiteral("Splitting — Halvorix"));
    QTRY_VERIFY(find<QLabel>("labelSplitStatus")->text().endsWith(" · 3.0 MB read"));
    QTRY_COMPARE(sink.done.load(), 1);
    finished(run, std::nullopt);
    QTRY_VERIFY(inControlsView());
    QCOMPARE(gui->windowTitle(), QStringLiteral("Halvorix"));
  }

  void barMovesOnlyBySteps() {
    makeWindow(true);
    writeDump(dir() / "dump.sql", 1);
    split(path("dump.sql"), path("out"));
    Reports* run = captured.at(0).reports;
    struct step {
      double report;
      double shown;
    };
    const std::vector<step> steps = {
        {0.001, 0.0},     {0.002, 0.0},    {0.003, 0.003}, {0.005, 0.003},  // 0.002 is too small
        {0.0056, 0.0056}, {0.001, 0.0056},                                  // no steps backwards
        {0.5, 0.5},
    };
    for (const step& s : steps) {
      progress(run, std::llround(s.report * 10000), 10000);
      QCoreApplication::processEvents();
      QCOMPARE(bar(), s.shown);
    }
    // From another thread, as the split reports: posted, and shown in report order.
    std::thread worker([run] {
      for (int i = 1; i <= 1000; ++i) {
        progress(run, 5000 + 5 * i, 10000);
      }
    });
    worker.join();
    QTRY_VERIFY(bar() > 1.0 - 0.0025 - 1e-9);
    QVERIFY(bar() <= 1.0);
    QVERIFY(dialogs->errors.isEmpty());
    // Without a known total (a dump from a FIFO) the bar shows that the run is busy.
    progress(run, 0, -1);
    QTRY_COMPARE(progressBar()->maximum(), 0);
    QTRY_COMPARE(sink.done.load(), 1);  // let the run end before the window goes
  }

  void compressPartsBoxWritesSqlGzPartsWithinTheMaximum() {
    makeWindow(false);
    auto* box = find<QCheckBox>("checkCompressParts");
    QVERIFY(!box->isChecked());
    // Under the size field, above Split.
    QTRY_VERIFY(entryMaximumFileSize()->y() < box->y() && box->y() < buttonSplit()->y());
    writeDump(dir() / "dump.sql", 20000);
    const QString target = path("dump_split");
    box->setChecked(true);
    split(path("dump.sql"), target, "0.01");
    QTRY_COMPARE_WITH_TIMEOUT(dialogs->infos.size(), std::size_t(1), 30000);
    QVERIFY(dialogs->errors.isEmpty());
    const QDir out(target);
    const auto parts = out.entryList({"dump_*.sql.gz"}, QDir::Files, QDir::Name);
    QVERIFY2(parts.size() > 1, qPrintable(parts.join(' ')));
    QVERIFY(out.entryList({"dump_*.sql"}, QDir::Files).isEmpty());
    for (const QString& part : parts) {
      QVERIFY2(QFileInfo(out.filePath(part)).size() <= 10485, qPrintable(part));
    }
    QCOMPARE(
        dialogs->infos[0].message,
        QStringLiteral("All done!\n%1 part files (.sql.gz) were written to\n").arg(parts.size()) +
            target + importAdvice);
  }

  // Parts for phpMyAdmin hold at most its bound of SQL, which the closing note tells.
  void partsForPhpMyAdminTellTheirSqlBound() {
    makeWindow(false);
    writeDump(dir() / "dump.sql", 200);
    find<QCheckBox>("checkCompressParts")->setChecked(true);
    auto* tool = find<QComboBox>("comboImportTool");
    tool->setCurrentIndex(tool->findData(QStringLiteral("phpmyadmin")));
    split(path("dump.sql"), path("dump_split"));
    QTRY_COMPARE_WITH_TIMEOUT(dialogs->infos.size(), std::size_t(1), 30000);
    QVERIFY2(dialogs->infos[0].message.contains(
                 "Each part also holds at most 4.0 MB of SQL (4194304 bytes), so that a web tool "
                 "that takes a part's whole text in memory can hold it."),
             qPrintable(dialogs->infos[0].message));
  }

  void wholeSplitEndsFinished() {
    makeWindow(false);
    writeDump(dir() / "dump.sql", 20000);
    const QString target = path("dump_split");
    split(path("dump.sql"), target, "1");
    QVERIFY(inSplittingView());
    QTRY_COMPARE_WITH_TIMEOUT(dialogs->infos.size(), std::size_t(1), 30000);
    const auto parts =
        QDir(target).entryList({"dump_*.sql"}, QDir::Files, QDir::Name);  // dump_0.sql ... dump_N
    QVERIFY2(parts.size() > 1, qPrintable(parts.join(' ')));
    QCOMPARE(parts.last(), QStringLiteral("dump_%1.sql").arg(parts.size() - 1));
    QCOMPARE(dialogs->infos[0].title, QStringLiteral("Finished"));
    QCOMPARE(dialogs->infos[0].message,
             QStringLiteral("All done!\n%1 part files were written to\n").arg(parts.size()) +
                 target + importAdvice);
    QCOMPARE(dialogs->infos[0].folder, target);
    QVERIFY(dialogs->errors.isEmpty());
    QVERIFY(inControlsView());
    QVERIFY(fs::exists(dir() / "dump_split" / "dump_0.sql"));
    QVERIFY(fs::exists(dir() / "dump_split" / "dump_1.sql"));
    const std::string readme = slurp(dir() / "dump_split" / "README.md");
    QVERIFY2(readme.find((dir() / "dump.sql").string()) != std::string::npos, readme.c_str());
    QVERIFY2(readme.find("1 MB") != std::string::npos, readme.c_str());
    QVERIFY2(readme.find("1.1.0") != std::string::npos, readme.c_str());
    QVERIFY(bar() > 0.9);
  }

  void finishedSaysWhatChangedInTheFolder() {
    makeWindow(false);
    fs::create_directories(dir() / "out");
    std::ofstream(dir() / "out" / "README.md") << "# Mine\n";
    {
      // An earlier run of the same name leaves 3 parts.
      std::ofstream earlier(dir() / "big.sql");
      for (int i = 0; i < 3; ++i) earlier << "SELECT '" << std::string(1400, 'x') << "';\n";
    }
    split(path("big.sql"), path("out"), "0.0015");  // 1572 bytes
    QTRY_COMPARE_WITH_TIMEOUT(dialogs->infos.size(), std::size_t(1), 30000);
    QVERIFY(fs::exists(dir() / "out" / "big_2.sql"));
    std::ofstream(dir() / "big.sql") << "SELECT '" << std::string(3000, 'x') << "';\nSELECT 1;\n";
    dialogs->answers.push_back(true);  // "Remove and Split"
    split(path("big.sql"), path("out"), "0.0015");
    QTRY_COMPARE_WITH_TIMEOUT(dialogs->infos.size(), std::size_t(2), 30000);
    // Oversized parts are a warning, not "All done!".
    QCOMPARE(dialogs->infos[1].title, QStringLiteral("Finished with a Warning"));
    QVERIFY(dialogs->infos[1].warning);
    QCOMPARE(dialogs->infos[1].message,
             "2 part files were written to\n" + path("out") + importAdvice +
                 "\n\nRemoved 3 part files of an earlier run from " + path("out") +
                 ".\n\nWarning: big_0.sql holds 3011 bytes, more than the maximum of 1572: a "
                 "single statement or row, with the statements that must precede it in every "
                 "part, is larger than that; tick \"Compress parts (gzip)\": this part "
                 "compresses to 52 bytes."
                 "\n\nThe readme is " +
                 path("out") +
                 "/big_README.md: the README.md there is not from a split and was kept.");
    QCOMPARE(slurp(dir() / "out" / "README.md"), std::string("# Mine\n"));
    const std::string readme = slurp(dir() / "out" / "big_README.md");
    QVERIFY2(readme.find("a maximum size of 0.0015 MB (1572 bytes)") != std::string::npos,
             readme.c_str());

    // An empty dump: no parts, no readme, and the note says so.
    std::ofstream(dir() / "empty.sql") << "-- nothing\n";
    split(path("empty.sql"), path("empty_out"));
    QTRY_COMPARE_WITH_TIMEOUT(dialogs->infos.size(), std::size_t(3), 30000);
    QCOMPARE(dialogs->infos[2].message,
             QStringLiteral("The dump holds no statements: no part files were written."));
    QVERIFY(!fs::exists(dir() / "empty_out" / "README.md"));
  }

  // What later parts run otherwise than the dump would is a warning in the window too, not
  // "All done!".
  void sessionWarningsAreShown() {
    makeWindow(false);
    {
      std::ofstream dump(dir() / "state.sql");
      dump << "SET @base := (SELECT COUNT(*) FROM t);\n";
      for (int i = 0; i < 3; ++i) dump << "SELECT '" << std::string(1400, 'x') << "';\n";
    }
    split(path("state.sql"), path("out"), "0.0015");  // 1572 bytes
    QTRY_COMPARE_WITH_TIMEOUT(dialogs->infos.size(), std::size_t(1), 30000);
    QCOMPARE(dialogs->infos[0].title, QStringLiteral("Finished with a Warning"));
    QVERIFY(dialogs->infos[0].warning);
    const QString& message = dialogs->infos[0].message;
    QVERIFY2(!message.startsWith(QStringLiteral("All done!")), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("\n\nWarning: state_0.sql sets @base from a query; "
                                             "state_1.sql to state_3.sql run it again against "
                                             "the data as it stands then.")),
             qPrintable(message));
  }

  // A name from the dump reaches the note with its control bytes escaped.
  void namesFromTheDumpAreShownEscaped() {
    makeWindow(false);
    {
      std::ofstream dump(dir() / "esc.sql");
      dump << "CREATE TEMPORARY TABLE `t\x1B]0;owned\x07` (a INT);\n";
      for (int i = 0; i < 3; ++i) dump << "SELECT '" << std::string(1400, 'x') << "';\n";
      dump << "INSERT INTO `t\x1B]0;owned\x07` VALUES (1);\n";
    }
    split(path("esc.sql"), path("out"), "0.0015");  // 1572 bytes
    QTRY_COMPARE_WITH_TIMEOUT(dialogs->infos.size(), std::size_t(1), 30000);
    const QString& message = dialogs->infos[0].message;
    QVERIFY2(message.contains(QStringLiteral("the temporary table t\\x1B]0;owned\\x07; ")),
             qPrintable(message));
    QVERIFY(!message.contains(QChar(0x1B)));
    QVERIFY(!message.contains(QChar(0x07)));
  }

  void closingDuringASplitAsksFirst() {
    makeWindow(false);
    writeDump(dir() / "dump.sql", longRunRows);
    split(path("dump.sql"), path("out"), "4");
    QTRY_VERIFY_WITH_TIMEOUT(bar() > 0, 30000);
    gui->close();  // "keep splitting"
    QCOMPARE(dialogs->questions.size(), 1);
    QVERIFY(gui->isVisible());
    QVERIFY(inSplittingView());
    dialogs->answers.push_back(true);
    gui->close();  // "stop and close": once the run has stopped
    QCOMPARE(dialogs->questions.size(), 2);
    QTRY_VERIFY_WITH_TIMEOUT(!gui->isVisible(), 30000);
    QVERIFY(dialogs->errors.isEmpty());
    QVERIFY(dialogs->infos.empty());
    QVERIFY(fs::exists(dir() / "out" / "dump_00.sql"));
    for (const auto& part : fs::directory_iterator(dir() / "out")) {
      if (part.path().extension() != ".sql") continue;  // the manifest of the parts
      const std::string text = slurp(part.path());
      QVERIFY2(text[text.find_last_not_of('\n')] == ';', part.path().c_str());
    }
  }

  // The run ends while "Stop the split?" is open: the question goes, and whatever the answer was
  // the window is never left waiting for a run that has already ended.
  void runEndingWhileAskedToStop_data() {
    QTest::addColumn<bool>("stopAndClose");  // the answer given as the run ends
    QTest::newRow("question taken away") << false;
    QTest::newRow("Stop and Close in the same moment") << true;
  }
  void runEndingWhileAskedToStop() {
    QFETCH(bool, stopAndClose);
    makeWindow(true);
    QWidget* window = gui.get();
    writeDump(dir() / "dump.sql", 10);
    split(path("dump.sql"), path("out"));
    QTRY_COMPARE(sink.done.load(), 1);  // written; the window has not heard of it yet
    dialogs->whileAsked = [&] {
      finished(captured.at(0).reports, std::nullopt);
      static_cast<void>(
          QTest::qWaitFor([&] { return dialogs->dismissed || !dialogs->infos.empty(); }, 5000));
      return stopAndClose;
    };
    window->close();
    QCOMPARE(dialogs->buttons, QStringList{"Stop and Close / Keep Splitting"});
    if (stopAndClose) {
      QVERIFY(!window->isVisible());
    } else {
      QVERIFY(window->isVisible());
      QVERIFY(inControlsView());
      window->close();  // nothing runs: it simply closes
      QVERIFY(!window->isVisible());
      QCOMPARE(dialogs->questions.size(), 1);
    }
    QVERIFY(dialogs->dismissed);
    QCOMPARE(dialogs->infos.size(), std::size_t(1));
    QCOMPARE(dialogs->infos[0].title, QStringLiteral("Finished"));

    // A later split asks again, and "Stop and Close" closes once it has stopped.
    dialogs->whileAsked = nullptr;
    window->show();
    split(path("dump.sql"), path("out2"));
    window->close();  // "Keep Splitting"
    QCOMPARE(dialogs->questions.size(), 2);
    QVERIFY(window->isVisible());
    QVERIFY(inSplittingView());
    dialogs->answers.push_back(true);
    window->close();
    QCOMPARE(dialogs->questions.size(), 3);
    QVERIFY(window->isVisible());  // until the run has stopped, and it says so
    QVERIFY(find<QLabel>("labelSplitStatus")->text().startsWith("Stopping the split"));
    QVERIFY(!buttonCancel()->isEnabled());
    window->close();  // asked already: no second question
    QCOMPARE(dialogs->questions.size(), 3);
    QTRY_COMPARE(sink.done.load(), 2);
    finished(captured.at(1).reports, canceledError);
    QTRY_VERIFY(!window->isVisible());
    QCOMPARE(dialogs->infos.size(), std::size_t(1));  // no "Canceled" over a closing window
  }

  void nativeQuestion_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("confirmed");
    QTest::newRow("confirm") << "buttonConfirm" << true;
    QTest::newRow("keep") << "buttonKeep" << false;
    QTest::newRow("Esc") << "Esc" << false;
    QTest::newRow("Enter takes the default") << "Enter" << false;
    QTest::newRow("dismissed") << "dismiss" << false;
  }
  void nativeQuestion() {
    QFETCH(QString, answer);
    QFETCH(bool, confirmed);
    QWidget parent;
    parent.show();
    auto native = std::make_unique<NativeDialogs>();
    QString keepText;
    QTimer::singleShot(0, [&] {
      auto* box = parent.findChild<QMessageBox*>("question");
      QVERIFY(box != nullptr);
      auto* keep = box->findChild<QPushButton*>("buttonKeep");
      keepText = keep->text();
      QCOMPARE(box->defaultButton(), keep);
      if (answer == "Esc") {
        QTest::keyClick(box, Qt::Key_Escape);
      } else if (answer == "Enter") {
        QTest::keyClick(box, Qt::Key_Return);
      } else if (answer == "dismiss") {
        native->dismissQuestion();
      } else {
        box->findChild<QPushButton*>(answer)->click();
      }
    });
    QCOMPARE(native->confirm("Stop the split?", "A split is running.", "Stop and Close",
                             "Keep Splitting", &parent),
             confirmed);
    QCOMPARE(keepText, QStringLiteral("Keep Splitting"));
    native->dismissQuestion();  // none open: nothing happens
  }

  // Cancel, and closing the window, end a run whose input stalls at once: here a FIFO whose
  // producer wrote the start of a dump and waits, holding it open.
  void cancelAndCloseEndARunBehindAStalledFifo() {
    std::string start;
    for (int i = 0; start.size() < (300 << 10); ++i) {
      start += "INSERT INTO t VALUES (" + std::to_string(i) + ",'a row');\n";
    }
    start += "INSERT INTO t VALUES (0,'a row the stall cuts short";
    QCOMPARE(::mkfifo((dir() / "stalled.sql").c_str(), 0600), 0);
    makeWindow(false);
    for (const bool closing : {false, true}) {
      const char* target = closing ? "closed" : "canceled";
      test::testing::StallingProducer producer(start, (dir() / "stalled.sql").string());
      split(path("stalled.sql"), path(target), "0.1");
      producer.waitUntilWritten();
      QTest::qWait(200);  // the run now waits for the producer
      if (closing) {
        dialogs->answers.push_back(true);
        gui->close();
        QTRY_VERIFY_WITH_TIMEOUT(!gui->isVisible(), 1000);
      } else {
        buttonCancel()->click();
        QVERIFY(inControlsView());
        QTRY_VERIFY_WITH_TIMEOUT(logged("Error: canceled"), 1000);
        // The question whether the incomplete parts go; none answered: they stay.
        QTRY_COMPARE(dialogs->questions.size(), 1);
        QVERIFY(dialogs->questions[0].startsWith(QStringLiteral("Canceled — ")));
      }
      QVERIFY(dialogs->errors.isEmpty());
      QVERIFY(fs::exists(dir() / target / "stalled_0.sql"));
      for (const auto& part : fs::directory_iterator(dir() / target)) {
        if (part.path().extension() != ".sql") {
          continue;  // the run's list of its parts
        }
        const std::string text = slurp(part.path());
        QVERIFY2(text[text.find_last_not_of('\n')] == ';', part.path().c_str());
      }
    }
  }

  // A FIFO that no program writes to yet: the run waits for its first bytes off the window's
  // thread, so that the window still answers, and Cancel ends the wait.
  void cancelEndsTheWaitForAPipesFirstBytes() {
    QCOMPARE(::mkfifo((dir() / "waiting.sql").c_str(), 0600), 0);
    makeWindow(false);
    split(path("waiting.sql"), path("out"));
    QVERIFY(inSplittingView());
    QTest::qWait(200);  // the run now waits for a writer
    buttonCancel()->click();
    QVERIFY(inControlsView());
    QTRY_VERIFY_WITH_TIMEOUT(logged("Error: canceled"), 1000);
    QVERIFY(dialogs->errors.isEmpty());
    QVERIFY(dialogs->questions.isEmpty());  // no parts to offer to remove
    QVERIFY(!fs::exists(dir() / "out"));
  }

  void earlyFailureShowsItsError() {
    makeWindow(false);
    std::ofstream(dir() / "image.sql", std::ios::binary)
        << std::string("\x89PNG\r\n\x1a\n\0\0", 10);
    split(path("image.sql"), path("out"));
    QTRY_COMPARE(dialogs->errors, QStringList{QString::fromStdString(binaryInputError.message())});
    QVERIFY(inControlsView());
    QVERIFY(dialogs->infos.empty());
  }

  // A run that fails on the dump or the target puts the focus on the field to change.
  void earlyFailureFocusesTheFieldAtFault_data() {
    QTest::addColumn<QString>("dump");
    QTest::addColumn<bool>("targetBusy");
    QTest::addColumn<QString>("focused");
    QTest::newRow("dump is a folder") << "folder.sql" << false << "entrySQLFile";
    QTest::newRow("dump is binary") << "image.sql" << false << "entrySQLFile";
    QTest::newRow("another split writes into the target")
        << "shop.sql" << true << "entryTargetDirectory";
  }
  void earlyFailureFocusesTheFieldAtFault() {
    QFETCH(QString, dump);
    QFETCH(bool, targetBusy);
    QFETCH(QString, focused);
    makeWindow(false);
    fs::create_directories(dir() / "folder.sql");
    std::ofstream(dir() / "image.sql", std::ios::binary)
        << std::string("\x89PNG\r\n\x1a\n\0\0", 10);
    writeDump(dir() / "shop.sql", 10);
    fs::create_directories(dir() / "out");
    auto held = output::TargetLock::acquire((dir() / "out").string());
    QVERIFY(held);
    if (!targetBusy) held->reset();
    split(path(dump.toUtf8().constData()), path("out"));
    QTRY_COMPARE(dialogs->errors.size(), 1);
    QVERIFY(inControlsView());
    QVERIFY2(QApplication::focusWidget() != nullptr, qPrintable(dialogs->errors.front()));
    QCOMPARE(QApplication::focusWidget()->objectName(), focused);
  }

  // A dump that turns out damaged: the parts are gone, and the error says so in the words of the
  // command line; nothing is offered.
  void aDamagedDumpsPartsAreRemovedAndSaid() {
    makeWindow(false);
    writeDump(dir() / "plain", 20000);
    QCOMPARE(std::system(("gzip -c " + (dir() / "plain").string() + " > " +
                          (dir() / "shop.sql.gz").string())
                             .c_str()),
             0);
    std::string gz;
    {
      std::ifstream in(dir() / "shop.sql.gz", std::ios::binary);
      gz.assign(std::istreambuf_iterator<char>(in), {});
    }
    gz[gz.size() - 5] = static_cast<char>(gz[gz.size() - 5] ^ 1);  // the CRC-32
    std::ofstream(dir() / "shop.sql.gz", std::ios::binary) << gz;
    split(path("shop.sql.gz"), path("out"), "0.1");
    QTRY_COMPARE(dialogs->errors.size(), 1);
    const QString file = path("shop.sql.gz");
    QCOMPARE(dialogs->errors.front(),
             "the gzip stream of " + file +
                 " is damaged (incorrect data check): fetch or make the dump "
                 "again, and check the copy with «gzip -t " +
                 file +
                 "» before splitting it\n\nThe 14 part files written before that were "
                 "removed from " +
                 path("out") + ": none of them can be trusted.");
    QVERIFY(inControlsView());
    QVERIFY(dialogs->questions.isEmpty());
    QVERIFY(!fs::exists(dir() / "out"));
  }

  void cancelReturnsAtOnceAndOffersToRemoveTheParts_data() {
    QTest::addColumn<bool>("remove");
    QTest::newRow("Keep Them") << false;
    QTest::newRow("Remove Part Files") << true;
  }
  void cancelReturnsAtOnceAndOffersToRemoveTheParts() {
    QFETCH(bool, remove);
    makeWindow(false, true);  // stopped before its end: a run that ends first is complete
    writeDump(dir() / "dump.sql", longRunRows);
    fs::create_directories(dir() / "out");
    std::ofstream(dir() / "out" / "notes.txt") << "mine\n";
    split(path("dump.sql"), path("out"), "4");
    QVERIFY(inSplittingView());
    // A request made while Split still checks the dump is overwritten when the worker starts,
    // so wait for the worker's first visible step.
    QTRY_VERIFY_WITH_TIMEOUT(bar() > 0, 30000);
    dialogs->answers.push_back(remove);
    buttonCancel()->click();
    QVERIFY(inControlsView());  // at once, before the run has stopped
    QTRY_VERIFY_WITH_TIMEOUT(logged("Error: canceled"), 30000);
    // No error, but the folder's state is said, its parts whole, the set not, and the question
    // whether they go.
    QTRY_COMPARE(dialogs->questions.size(), 1);
    QVERIFY(dialogs->errors.isEmpty());
    QVERIFY(dialogs->infos.empty());
    QVERIFY2(dialogs->questions[0].startsWith(
                 QStringLiteral("Canceled — the folder holds an incomplete set:\n")),
             qPrintable(dialogs->questions[0]));
    QVERIFY(dialogs->questions[0].endsWith(" in\n" + path("out") + "\n\nRemove them?"));
    QCOMPARE(dialogs->buttons[0], QStringLiteral("Remove Part Files / Keep Them"));
    QVERIFY(!fs::exists(dir() / "out" / "README.md"));
    QCOMPARE(fs::exists(dir() / "out" / "dump_00.sql"), !remove);
    int parts = 0;
    for (const auto& part : fs::directory_iterator(dir() / "out")) {
      if (part.path().extension() != ".sql") continue;  // the manifest of the parts, the notes
      ++parts;
      const std::string text = slurp(part.path());
      QVERIFY2(text[text.find_last_not_of('\n')] == ';', part.path().c_str());
    }
    QVERIFY(remove ? parts == 0 : parts > 0);
    QCOMPARE(slurp(dir() / "out" / "notes.txt"), std::string("mine\n"));  // not the run's
    if (remove) {
      QCOMPARE(std::distance(fs::directory_iterator(dir() / "out"), fs::directory_iterator()), 1);
    }
  }

  // A cancel that comes once every part is written (here reported after the run has ended): the
  // removal is offered for the complete set it is, not an incomplete one.
  void cancelAfterTheLastPartOffersToRemoveACompleteSet() {
    makeWindow(true);
    writeDump(dir() / "dump.sql", 100);
    split(path("dump.sql"), path("out"), "0.002");
    QTRY_COMPARE(sink.done.load(), 1);  // the real run has written every part and its readme
    finished(captured.at(0).reports, canceledError);
    QTRY_COMPARE(dialogs->questions.size(), 1);
    QCOMPARE(dialogs->questions[0],
             "Canceled — every part was written: the folder holds the complete set:\n7 part "
             "files in\n" +
                 path("out") + "\n\nRemove them?");
    QCOMPARE(dialogs->buttons[0], QStringLiteral("Remove Part Files / Keep Them"));
    QVERIFY(fs::exists(dir() / "out" / "dump_6.sql"));  // kept
  }

  // The target holds files named like parts that no split wrote: refused before anything is
  // written, in the words of the CLI.
  void userFilesInTheTargetAreRefused() {
    makeWindow(true);
    writeDump(dir() / "shop.sql", 10);
    fs::create_directories(dir() / "out");
    std::ofstream(dir() / "out" / "shop_0.sql") << "-- my backup\n";
    std::ofstream(dir() / "out" / "shop_99.sql") << "-- cut by hand\n";
    split(path("shop.sql"), path("out"));
    QCOMPARE(dialogs->errors,
             QStringList{path("out") + "/shop_0.sql and 1 more file named like parts were not "
                                       "written by a split: choose another folder, or move them "
                                       "away"});
    QVERIFY(dialogs->questions.isEmpty());
    QVERIFY(inControlsView());
    QCOMPARE(QApplication::focusWidget() == nullptr || entryTargetDirectory()->hasFocus(), true);
    QTest::qWait(50);
    QCOMPARE(sink.done.load(), 0);  // never started
    QCOMPARE(slurp(dir() / "out" / "shop_0.sql"), std::string("-- my backup\n"));
    QCOMPARE(slurp(dir() / "out" / "shop_99.sql"), std::string("-- cut by hand\n"));
    QCOMPARE(std::distance(fs::directory_iterator(dir() / "out"), fs::directory_iterator()), 2);
  }

  // A second split into the same folder asks before the first one's parts go.
  void earlierSplitIsRemovedOnlyWhenAllowed_data() {
    QTest::addColumn<bool>("remove");
    QTest::newRow("Don't Split") << false;
    QTest::newRow("Remove and Split") << true;
  }
  void earlierSplitIsRemovedOnlyWhenAllowed() {
    QFETCH(bool, remove);
    makeWindow(false);
    writeDump(dir() / "shop.sql", 20000);
    split(path("shop.sql"), path("out"), "0.1");
    QTRY_COMPARE_WITH_TIMEOUT(dialogs->infos.size(), std::size_t(1), 30000);
    const auto first = QDir(path("out")).entryList({"shop_*.sql"}, QDir::Files, QDir::Name);
    QVERIFY(first.size() > 1);
    const auto stamp = fs::last_write_time(dir() / "out" / "shop_00.sql");

    dialogs->answers.push_back(remove);
    split(path("shop.sql"), path("out"), "0.2");
    QCOMPARE(dialogs->questions,
             QStringList{QStringLiteral("Remove the %1 part files of the earlier split?\n\n%2 "
                                        "holds them, from an earlier split of the same name; the "
                                        "new split replaces them.")
                             .arg(first.size())
                             .arg(path("out"))});
    QCOMPARE(dialogs->buttons, QStringList{"Remove and Split / Don't Split"});
    if (!remove) {
      QVERIFY(inControlsView());
      QTest::qWait(50);
      QCOMPARE(QDir(path("out")).entryList({"shop_*.sql"}, QDir::Files, QDir::Name), first);
      QCOMPARE(fs::last_write_time(dir() / "out" / "shop_00.sql"), stamp);
      QCOMPARE(dialogs->infos.size(), std::size_t(1));
      return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(dialogs->infos.size(), std::size_t(2), 30000);
    QVERIFY2(dialogs->infos[1].message.endsWith(
                 QStringLiteral("\n\nRemoved %1 part files of an earlier run from %2.")
                     .arg(first.size())
                     .arg(path("out"))),
             qPrintable(dialogs->infos[1].message));
    const auto second = QDir(path("out")).entryList({"shop_*.sql"}, QDir::Files, QDir::Name);
    QVERIFY(second.size() < first.size());
  }

  void readmeFailureShowsTheErrorInstead() {
    makeWindow(false);
    writeDump(dir() / "dump.sql", 10);
    // The folder's README.md is the user's, and the readme beside it cannot be created as a file.
    fs::create_directories(dir() / "out" / "dump_README.md");
    std::ofstream(dir() / "out" / "README.md") << "# Mine\n";
    split(path("dump.sql"), path("out"));
    QTRY_COMPARE(dialogs->errors.size(), 1);
    QVERIFY(!dialogs->errors[0].isEmpty());
    // The message's paragraphs stay paragraphs: only the dump's own text is escaped.
    QVERIFY2(!dialogs->errors[0].contains(QStringLiteral("\\x0A")), qPrintable(dialogs->errors[0]));
    QVERIFY(dialogs->errors[0].contains(QStringLiteral("\n\n")));
    // What the folder holds, in the command line's sentence.
    QVERIFY2(dialogs->errors[0].endsWith("\n\nThe part file in " + path("out") +
                                         " is whole: the set is complete."),
             qPrintable(dialogs->errors[0]));
    QVERIFY(dialogs->infos.empty());
    QVERIFY(inControlsView());
    QVERIFY(fs::exists(dir() / "out" / "dump_0.sql"));
  }

  void supersededRunIsDropped() {
    makeWindow(true);
    writeDump(dir() / "a.sql", 10);
    writeDump(dir() / "b.sql", 10);
    split(path("a.sql"), path("a_split"));
    Reports* runA = captured.at(0).reports;
    progress(runA, 50, 100);
    QTRY_COMPARE(bar(), 0.5);
    buttonCancel()->click();
    split(path("b.sql"), path("b_split"));
    Reports* runB = captured.at(1).reports;
    QVERIFY(runA != runB);
    QCOMPARE(bar(), 0.0);               // a new run starts from 0
    QTRY_COMPARE(sink.done.load(), 2);  // both real runs have written their parts

    // The cancelled run winds down: none of it reaches the window.
    progress(runA, 90, 100);
    finished(runA, canceledError);
    finished(runA, Error("disk full"));
    finished(runA, std::nullopt);
    QTest::qWait(50);
    QCOMPARE(bar(), 0.0);
    QVERIFY(inSplittingView());
    QVERIFY(dialogs->errors.isEmpty());
    QVERIFY(dialogs->infos.empty());
    // (The run writes its readme itself, once its set is complete: whether run A's is there
    // depends on whether it was complete when Cancel was clicked, nothing the window does.)

    // The latest run's reports are handled.
    progress(runB, 50, 100);
    QTRY_COMPARE(bar(), 0.5);
    finished(runB, std::nullopt);
    QTRY_COMPARE(dialogs->infos.size(), std::size_t(1));
    QCOMPARE(dialogs->infos[0].message,
             "All done!\n1 part file was written to\n" + path("b_split") + importAdvice);
    QVERIFY(fs::exists(dir() / "b_split" / "README.md"));
    QVERIFY(inControlsView());
  }

  // Before a split that plainly cannot fit into the target's free space, the window asks; "Don't
  // Split" leaves everything as it was, and "Split Anyway" ends on the full disk, saying what is
  // there, every part left whole. A small filesystem of the test's own: a tmpfs in a mount
  // namespace, in which the real window runs (gui_driver); what it left is copied out.
  void notEnoughFreeSpaceIsAskedAbout_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("answer");
    QTest::newRow("room enough") << 1000 << "no";
    QTest::newRow("Don't Split") << 60000 << "no";
    QTest::newRow("Split Anyway") << 60000 << "yes";
  }
  void notEnoughFreeSpaceIsAskedAbout() {
    QFETCH(int, rows);
    QFETCH(QString, answer);
    if (QProcess::execute("sh", {"-c", "unshare -rm true 2>/dev/null"}) != 0) {
      QSKIP("this system lets no test mount a small filesystem");
    }
    writeDump(dir() / "dump.sql", rows);
    fs::create_directories(dir() / "mnt");
    QProcess driver;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    driver.setProcessEnvironment(env);
    driver.start("unshare",
                 {"-rm", "sh", "-c",
                  "mount -t tmpfs -o size=1m none \"$1\" && \"$2\" answer \"$3\" "
                  "\"$4\" \"$1/out\"; status=$?; [ ! -e \"$1/out\" ] || cp -a "
                  "\"$1/out\" \"$5\"; exit $status",
                  "sh", path("mnt"), HALVORIX_GUI_DRIVER, answer, path("dump.sql"), path("left")});
    QVERIFY(driver.waitForFinished(60000));
    const QString out = driver.readAllStandardOutput();
    QVERIFY2(driver.exitCode() == 0, qPrintable(out + driver.readAllStandardError()));
    const QString asked =
        "asked: Not enough free space?: The parts need about " +
        QString::fromStdString(output::sizeText(fs::file_size(dir() / "dump.sql"))) + ", and " +
        path("mnt") +
        "/out has 1.0 MB free: the split will likely stop on a full disk; free "
        "some room or choose another target folder.\n\nSplit anyway?\n";
    if (rows == 1000) {
      QVERIFY2(!out.contains("asked:"), qPrintable(out));
      QVERIFY2(out.contains("info: Finished: All done!\n1 part file was written to\n"),
               qPrintable(out));
      QVERIFY(fs::exists(dir() / "left" / "dump_0.sql"));
      return;
    }
    QVERIFY2(out.startsWith(asked), qPrintable(out));
    if (answer == "no") {
      QCOMPARE(out, asked);                  // nothing else asked or shown
      QVERIFY(!fs::exists(dir() / "left"));  // no folder made
      return;
    }
    QVERIFY2(out.contains(" (no space left on device)"), qPrintable(out));
    QVERIFY2(out.contains(QRegularExpression("\n\nStopped after [0-9]+ parts: the set is "
                                             "incomplete.\n$")),
             qPrintable(out));
    int parts = 0;
    for (const auto& part : fs::directory_iterator(dir() / "left")) {
      if (part.path().extension() != ".sql") continue;  // the manifest
      ++parts;
      const std::string text = slurp(part.path());
      QVERIFY2(text[text.find_last_not_of('\n')] == ';', part.path().c_str());
    }
    QVERIFY(parts > 0);
    QVERIFY2(out.contains(QStringLiteral("Stopped after %1 parts").arg(parts)), qPrintable(out));
  }

  void closingTheWindowDuringASplitStopsItFirst() {
    writeDump(dir() / "big.sql", 800000);
    QProcess driver;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    driver.setProcessEnvironment(env);
    driver.start(HALVORIX_GUI_DRIVER, {"close-while-splitting", path("big.sql"), path("out")});
    QVERIFY(driver.waitForFinished(60000));
    const QByteArray out = driver.readAllStandardOutput() + driver.readAllStandardError();
    QVERIFY2(out.contains("closing the window while the split runs"), out.constData());
    QVERIFY2(out.contains("asked: Stop the split?"), out.constData());
    QCOMPARE(driver.exitStatus(), QProcess::NormalExit);
    QVERIFY2(driver.exitCode() == 0, out.constData());
    QVERIFY(fs::exists(dir() / "out" / "big_00.sql"));
    QVERIFY(!fs::exists(dir() / "out" / "README.md"));  // the split had not finished
    for (const auto& part : fs::directory_iterator(dir() / "out")) {
      if (part.path().extension() != ".sql") continue;  // the manifest of the parts
      const std::string text = slurp(part.path());
      QVERIFY2(text[text.find_last_not_of('\n')] == ';', part.path().c_str());
    }
  }
};

int main(int argc, char** argv) {
  GuardedApplication app(argc, argv);
  // The windows remember their settings here, not in the user's.
  QTemporaryDir settingsHome;
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsHome.path());
  qputenv("XDG_CONFIG_HOME", settingsHome.path().toUtf8());  // for gui_driver
  installTheme(app);
  GuiTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "gui_test.moc"
