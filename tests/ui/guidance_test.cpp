// The window's guidance around a split: the estimate before it, paths as people type them, the
// keys and the size field.

#include <QApplication>
#include <QCheckBox>
#include <QCompleter>
#include <QDesktopServices>
#include <QDir>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/run/splitrun.h"
#include "ui/gui/dialogs.h"
#include "ui/gui/guardedapplication.h"
#include "ui/gui/mainwindow.h"
#include "ui/gui/nativedialogs.h"
#include "ui/gui/pathtext.h"
#include "ui/gui/theme.h"

using namespace halvorix;
using namespace halvorix::gui;
namespace fs = std::filesystem;

namespace {

// Records what the window shows; the choosers answer «canceled», questions from `answers`.
class RecordingDialogs final : public Dialogs {
 public:
  Result<std::string> chooseFile(QWidget*, const std::vector<FileFilter>&,
                                 const QString& startFolder) override {
    chooserStarts << startFolder;
    return dialogCanceled;
  }
  Result<std::string> chooseDirectory(QWidget*, const QString& startFolder) override {
    chooserStarts << startFolder;
    if (directories.empty()) return dialogCanceled;
    std::string chosen = directories.front();
    directories.pop_front();
    return chosen;
  }
  void showErrorDialog(const Error& err, QWidget*) override {
    shown << QString::fromStdString(err.message());
  }
  void showInfoDialog(const QString& title, const QString& message, const QString&,
                      QWidget*) override {
    shown << title + ": " + message;
  }
  void showWarningDialog(const QString& title, const QString& message, const QString& folder,
                         QWidget* parent) override {
    showInfoDialog(title, message, folder, parent);
  }
  bool confirm(const QString& title, const QString& question, const QString&, const QString&,
               QWidget*) override {
    questions << title + ": " + question;
    if (answers.empty()) return false;
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
  }
  void dismissQuestion() override {}

  QStringList chooserStarts;
  QStringList shown;
  QStringList questions;
  std::deque<bool> answers;
  std::deque<std::string> directories;  // what the folder chooser answers, then «canceled»
};

class NoReports final : public run::SplitReports {
 public:
  void progress(std::int64_t, std::int64_t) override {}
  void finished(const MaybeError&) override {}
};

void writeRows(const fs::path& path, int rows, const std::string& head = "") {
  std::ofstream dump(path, std::ios::binary);
  dump << head << "CREATE TABLE t (a INT, b TEXT);\n";
  for (int i = 0; i < rows; ++i) {
    dump << "INSERT INTO t VALUES (" << i << ",'a row of text that makes the dump grow');\n";
  }
}

}  // namespace

class GuidanceTest : public QObject {
  Q_OBJECT

 public slots:
  // Stands for the desktop's programs that open folders and files.
  void openUrl(const QUrl& url) { opened << url; }

 private:
  QList<QUrl> opened;

  std::unique_ptr<MainWindow> gui;
  RecordingDialogs* dialogs = nullptr;
  std::vector<run::SplitRequest> requests;
  NoReports noReports;
  std::unique_ptr<QTemporaryDir> temp;

  // A window over the real split.
  void makeSplittingWindow() {
    auto fake = std::make_unique<RecordingDialogs>();
    dialogs = fake.get();
    gui = std::make_unique<MainWindow>(std::move(fake));
    gui->show();
  }
  // A window whose runs are recorded and never started: the window stays in its splitting view.
  void makeWindow() {
    auto fake = std::make_unique<RecordingDialogs>();
    dialogs = fake.get();
    gui = std::make_unique<MainWindow>(
        std::move(fake), [this](run::SplitRequest request, run::SplitReports&) {
          requests.push_back(request);
          request.dump = "/nonexistent/never-started.sql";
          return std::make_unique<run::SplitRun>(std::move(request), noReports);
        });
    gui->show();
  }
  template <class T>
  T* find(const char* name) {
    T* widget = gui->findChild<T*>(QString::fromLatin1(name));
    if (widget == nullptr) qFatal("no widget %s", name);
    return widget;
  }
  QLineEdit* dumpEntry() { return find<QLineEdit>("entrySQLFile"); }
  QLineEdit* targetEntry() { return find<QLineEdit>("entryTargetDirectory"); }
  QLineEdit* sizeEntry() { return find<QLineEdit>("entryMaximumFileSize"); }
  QString estimate() { return find<QLabel>("labelEstimate")->text(); }
  fs::path dir() { return fs::path(temp->path().toStdString()); }
  QString path(const std::string& name) { return QString::fromStdString((dir() / name).string()); }

 private slots:
  void init() {
    QSettings(QSettings::IniFormat, QSettings::UserScope, "halvorix", "halvorix").clear();
    requests.clear();
    opened.clear();
    temp = std::make_unique<QTemporaryDir>();
    QVERIFY(temp->isValid());
  }
  void cleanup() {
    gui.reset();
    temp.reset();
  }

  // Paths as people paste or type them, as the file system knows them.
  void typedPaths_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("path");
    const QString home = QDir::homePath();
    QTest::newRow("plain") << "/data/shop.sql"
                           << "/data/shop.sql";
    QTest::newRow("blanks around") << "  /data/shop.sql \t"
                                   << "/data/shop.sql";
    QTest::newRow("double quotes") << "\"/data/my shop.sql\""
                                   << "/data/my shop.sql";
    QTest::newRow("single quotes and a blank") << "'/data/shop.sql' "
                                               << "/data/shop.sql";
    QTest::newRow("one quote stays") << "\"/data/shop.sql"
                                     << "\"/data/shop.sql";
    QTest::newRow("file URL") << "file:///data/My%20Dumps/shop%C3%A9.sql"
                              << "/data/My Dumps/shopé.sql";
    QTest::newRow("file URL of another host stays") << "file://server/shop.sql"
                                                    << "file://server/shop.sql";
    QTest::newRow("home") << "~/Downloads/shop.sql" << home + "/Downloads/shop.sql";
    QTest::newRow("home alone") << "~" << home;
    QTest::newRow("another user's home stays") << "~bob/shop.sql"
                                               << "~bob/shop.sql";
    QTest::newRow("a tilde inside stays") << "/data/~/shop.sql"
                                          << "/data/~/shop.sql";
    QTest::newRow("blank") << "   "
                           << "";
  }
  void typedPaths() {
    QFETCH(QString, typed);
    QFETCH(QString, path);
    QCOMPARE(typedPath(typed), path);
  }

  // A dump typed as people do is found, its target proposed beside it and shown whole; a relative
  // target goes into the dump's folder, not the window's working folder.
  void typedDumpAndRelativeTarget() {
    qputenv("HOME", temp->path().toUtf8());
    fs::create_directories(dir() / "Downloads");
    writeRows(dir() / "Downloads" / "shop.sql", 10);
    makeWindow();
    dumpEntry()->setText(QStringLiteral("~/Downloads/shop.sql "));
    QVERIFY(find<QPushButton>("buttonSplit")->isEnabled());
    QCOMPARE(targetEntry()->text(), path("Downloads/shop_split"));
    QVERIFY2(estimate().contains(QStringLiteral("of MySQL/MariaDB")), qPrintable(estimate()));
    // Leaving the field shows the path as the file system knows it.
    emit dumpEntry()->editingFinished();
    QCOMPARE(dumpEntry()->text(), path("Downloads/shop.sql"));

    targetEntry()->setText(QStringLiteral("parts"));
    find<QPushButton>("buttonSplit")->click();
    QCOMPARE(requests.size(), std::size_t(1));
    QCOMPARE(QString::fromStdString(requests[0].dump), path("Downloads/shop.sql"));
    QCOMPARE(QString::fromStdString(requests[0].targetDir), path("Downloads/parts"));
    QCOMPARE(targetEntry()->text(), path("Downloads/parts"));
    qputenv("HOME", QByteArray());
  }

  // A chosen target folder that holds the user's own files gets a folder of the parts' own in it;
  // one that is empty, or holds only a split's files of the dump's name, is taken as it is.
  void chosenTargetAmongTheUsersFiles_data() {
    QTest::addColumn<QStringList>("files");  // in the chosen folder
    QTest::addColumn<bool>("ownFolder");
    QTest::newRow("the user's files") << QStringList{"notes.txt", "shop_0.sql"} << true;
    QTest::newRow("a folder of the user's") << QStringList{"photos/"} << true;
    QTest::newRow("empty") << QStringList{} << false;
    QTest::newRow("hidden files only") << QStringList{".directory"} << false;
    QTest::newRow("an earlier split of the dump")
        << QStringList{"shop_0.sql", "shop_12.sql.gz", "README.md", "shop_INCOMPLETE.txt",
                       ".halvorix-split-shop.parts"}
        << false;
    QTest::newRow("another dump's parts") << QStringList{"other_0.sql"} << true;
  }
  void chosenTargetAmongTheUsersFiles() {
    QFETCH(QStringList, files);
    QFETCH(bool, ownFolder);
    writeRows(dir() / "shop.sql", 1);
    fs::create_directories(dir() / "Downloads");
    for (const QString& file : files) {
      if (file.endsWith('/')) {
        fs::create_directories(dir() / "Downloads" / file.chopped(1).toStdString());
      } else {
        std::ofstream(dir() / "Downloads" / file.toStdString()) << "mine\n";
      }
    }
    makeWindow();
    dumpEntry()->setText(path("shop.sql"));
    dialogs->directories.push_back((dir() / "Downloads").string());
    find<QPushButton>("buttonTargetDirectorySelector")->click();
    QCOMPARE(targetEntry()->text(), ownFolder ? path("Downloads/shop_split") : path("Downloads"));
  }

  // Both fields complete paths from the file system, the target's from folders alone.
  void pathsComplete() {
    makeWindow();
    for (const char* name : {"entrySQLFile", "entryTargetDirectory"}) {
      QCompleter* completer = find<QLineEdit>(name)->completer();
      QVERIFY2(completer != nullptr, name);
      auto* model = qobject_cast<QFileSystemModel*>(completer->model());
      QVERIFY2(model != nullptr, name);
      QCOMPARE(model->filter().testFlag(QDir::Files), std::string(name) == "entrySQLFile");
    }
  }

  // The line under the fields tells the dump's size, its dialect and the parts plain and
  // compressed as soon as the dump is there, and follows the size and the gzip choice.
  void estimateFollowsTheFields() {
    makeWindow();
    QCOMPARE(estimate(), QString());
    writeRows(dir() / "shop.sql", 20000);  // 1.3 MB
    dumpEntry()->setText(path("shop.sql"));
    sizeEntry()->setText(QStringLiteral("0.25"));
    const QString plain = estimate();
    QVERIFY2(plain.startsWith(QStringLiteral("1.3 MB of MySQL/MariaDB: about 6 parts of 0.25 MB, "
                                             "about 1 part compressed (estimated).")),
             qPrintable(plain));
    find<QCheckBox>("checkCompressParts")->setChecked(true);
    QVERIFY2(estimate().startsWith(QStringLiteral(
                 "1.3 MB of MySQL/MariaDB: about 1 part of 0.25 MB compressed, 6 plain")),
             qPrintable(estimate()));
    sizeEntry()->setText(QString());
    QVERIFY2(estimate().startsWith(QStringLiteral("1.3 MB of MySQL/MariaDB.")),
             qPrintable(estimate()));

    // A PostgreSQL dump says which tools run its parts; what is no SQL text says so.
    writeRows(dir() / "pg.sql", 10, "-- PostgreSQL database dump\n");
    dumpEntry()->setText(path("pg.sql"));
    QVERIFY2(estimate().contains(QStringLiteral("of PostgreSQL")), qPrintable(estimate()));
    QVERIFY2(estimate().contains(QStringLiteral("run in psql")), qPrintable(estimate()));
    {
      std::ofstream binary(dir() / "image.sql", std::ios::binary);
      binary << std::string("\x89PNG\r\n\x1a\n\0\0\0", 11);
    }
    dumpEntry()->setText(path("image.sql"));
    QVERIFY2(estimate().startsWith(QStringLiteral("The file to split is binary")),
             qPrintable(estimate()));
    dumpEntry()->setText(path("missing.sql"));
    QCOMPARE(estimate(), QString());
  }

  // The size field shows its unit, and says what it refuses: a letter dropped, a size it cannot
  // take.
  void sizeFieldSaysWhatItRefuses_data() {
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("text");     // what the field holds then
    QTest::addColumn<QString>("problem");  // the line under it, or a part of it
    QTest::newRow("a unit typed") << "2MB"
                                  << "2"
                                  << "\"B\" is not taken";
    QTest::newRow("empty") << ""
                           << ""
                           << "Type the maximum size of a part in megabytes.";
    QTest::newRow("zero") << "0"
                          << "0"
                          << "must be from 0.001 to";
    QTest::newRow("taken") << "1,5"
                           << "1.5"
                           << "";
  }
  void sizeFieldSaysWhatItRefuses() {
    QFETCH(QString, keys);
    QFETCH(QString, text);
    QFETCH(QString, problem);
    makeWindow();
    QCOMPARE(find<QLabel>("labelSizeUnit")->text(), QStringLiteral("MB"));
    sizeEntry()->clear();
    QTest::keyClicks(sizeEntry(), keys);
    QCOMPARE(sizeEntry()->text(), text);
    const QString shown = find<QLabel>("labelSizeProblem")->text();
    if (problem.isEmpty()) {
      QCOMPARE(shown, QString());
    } else {
      QVERIFY2(shown.contains(problem), qPrintable(shown));
    }
  }

  // After a split the results page stays: what was written, the numbered next steps for this set,
  // Open Folder, Open Readme, and Split Again Compressed when compression needs fewer parts; it
  // goes when the user starts again.
  void resultsPageStays() {
    writeRows(dir() / "shop.sql", 3000, "USE shop;\n");  // 200 KB, in parts of 100 KB
    makeSplittingWindow();
    dumpEntry()->setText(path("shop.sql"));
    sizeEntry()->setText(QStringLiteral("0.1"));
    find<QPushButton>("buttonSplit")->click();
    QTRY_VERIFY_WITH_TIMEOUT(find<QWidget>("resultsUI")->isVisible(), 20000);
    QVERIFY(find<QWidget>("controlsUI")->isVisible());
    QCOMPARE(find<QLabel>("labelResultsTitle")->text(), QStringLiteral("Finished"));
    const QString result = find<QLabel>("labelResults")->text();
    QVERIFY2(result.startsWith(QStringLiteral("All done!\n3 part files were written to\n") +
                               path("shop_split")),
             qPrintable(result));
    QVERIFY2(!result.contains(QStringLiteral("numerical order")), qPrintable(result));
    const QString steps = find<QLabel>("labelNextSteps")->text();
    for (const QString& step :
         {QStringLiteral("Next:\n1. The dump creates or selects its own database: import with no "
                         "database selected.\n"),
          QStringLiteral("\n2. Import the 3 part files, from shop_0.sql to shop_2.sql, in "
                         "numerical order"),
          QStringLiteral("If a part fails, fix what its error names and import that same part "
                         "again"),
          QStringLiteral("A multi-row INSERT cut between two parts is two statements now"),
          QStringLiteral("6. Compressed, the dump needs about 1 part of 102.4 KB instead of 3")}) {
      QVERIFY2(steps.contains(step), qPrintable(steps));
    }
    // The dialogs heard of it too; the native ones show no box over the page.
    QCOMPARE(dialogs->shown.size(), 1);
    QVERIFY(dialogs->shown[0].startsWith(QStringLiteral("Finished: All done!")));
    {
      QWidget parent;
      NativeDialogs().showFinishedNotice("Finished", "All done!", temp->path(), false, &parent);
      QVERIFY(parent.findChild<QMessageBox*>() == nullptr);
    }

    QDesktopServices::setUrlHandler("file", this, "openUrl");
    find<QPushButton>("buttonResultsOpenFolder")->click();
    find<QPushButton>("buttonOpenReadme")->click();
    QDesktopServices::unsetUrlHandler("file");
    QCOMPARE(opened, (QList<QUrl>{QUrl::fromLocalFile(path("shop_split")),
                                  QUrl::fromLocalFile(path("shop_split/README.md"))}));

    QVERIFY(find<QPushButton>("buttonSplitCompressed")->isVisible());
    dialogs->answers = {true};  // the earlier split's parts go
    find<QPushButton>("buttonSplitCompressed")->click();
    QVERIFY2(dialogs->questions.size() == 1 &&
                 dialogs->questions[0].startsWith(QStringLiteral("Remove the earlier split?")),
             qPrintable(dialogs->questions.join('|')));
    QVERIFY(find<QCheckBox>("checkCompressParts")->isChecked());
    QTRY_VERIFY_WITH_TIMEOUT(find<QWidget>("resultsUI")->isVisible(), 20000);
    QVERIFY2(find<QLabel>("labelResults")
                 ->text()
                 .startsWith(QStringLiteral("All done!\n1 part file (.sql.gz) was written to")),
             qPrintable(find<QLabel>("labelResults")->text()));
    QVERIFY(!find<QPushButton>("buttonSplitCompressed")->isVisible());
    QVERIFY(fs::exists(dir() / "shop_split" / "shop_0.sql.gz"));

    dumpEntry()->setText(path("other.sql"));
    QVERIFY(!find<QWidget>("resultsUI")->isVisible());
  }

  // Ctrl+O chooses the dump, at the last dump's folder while the field is empty; F1 shows a short
  // help; Alt and a letter go to the fields and press Split and the gzip box.
  void keys() {
    writeRows(dir() / "shop.sql", 1);
    QSettings(QSettings::IniFormat, QSettings::UserScope, "halvorix", "halvorix")
        .setValue("split/dumpFolder", temp->path());
    makeWindow();
    QVERIFY(QTest::qWaitForWindowActive(gui.get()));
    QTest::keyClick(gui.get(), Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(dialogs->chooserStarts, QStringList{temp->path()});
    QTest::keyClick(gui.get(), Qt::Key_F1);
    QCOMPARE(dialogs->shown.size(), 1);
    QVERIFY2(dialogs->shown[0].startsWith(QStringLiteral("Halvorix Help: ")),
             qPrintable(dialogs->shown[0]));
    QTest::keyClick(gui.get(), Qt::Key_M, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), sizeEntry());
    QTest::keyClick(gui.get(), Qt::Key_T, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), targetEntry());
    QTest::keyClick(gui.get(), Qt::Key_F, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), dumpEntry());
    QTest::keyClick(gui.get(), Qt::Key_C, Qt::AltModifier);
    QTRY_VERIFY(find<QCheckBox>("checkCompressParts")->isChecked());  // an animated click
    dumpEntry()->setText(path("shop.sql"));
    QTest::keyClick(gui.get(), Qt::Key_S, Qt::AltModifier);
    QTRY_COMPARE(requests.size(), std::size_t(1));
    QVERIFY(requests[0].gzipParts);
  }
};

int main(int argc, char** argv) {
  GuardedApplication app(argc, argv);
  QTemporaryDir settingsHome;
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsHome.path());
  installTheme(app);
  GuidanceTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "guidance_test.moc"
