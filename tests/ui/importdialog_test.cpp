// The window's import: the form, the list of parts and its marks, Stop and Resume, the offer to
// resume at a session's start, and the keyring that keeps a password the user asks it to keep.
//
// Without servers, the tests drive the form and the offers. Run by tests/webimport/webimport.sh
// (HALVORIX_TEST_ADMINER and the rest set, see webImport below), they import real sets through
// Adminer and phpMyAdmin; with HALVORIX_TEST_KEYRING=desktop (run inside
// tests/ui/privatekeyring.sh) the keyring is the desktop's, through libsecret, on a private
// Secret Service. With HALVORIX_IMPORT_SCREENSHOTS=FOLDER they leave pictures of the dialog there.
#include <fcntl.h>
#include <unistd.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "core/import/importstate.h"
#include "core/output/partfilenames.h"
#include "ui/gui/dialogs.h"
#include "ui/gui/importdialog.h"
#include "ui/gui/importoffer.h"
#include "ui/gui/importsettings.h"
#include "ui/gui/keyring.h"
#include "ui/gui/mainwindow.h"
#include "ui/gui/progresstext.h"
#include "ui/gui/theme.h"

using namespace halvorix;
using namespace halvorix::gui;
namespace fs = std::filesystem;

namespace {

// A keyring in memory that counts what it was asked.
class MemoryKeyring final : public Keyring {
 public:
  Result<std::optional<std::string>> password(const std::string& address,
                                              const std::string& user) override {
    const auto found = kept.find(address + " " + user);
    if (found == kept.end()) return std::optional<std::string>();
    return std::optional<std::string>(found->second);
  }
  MaybeError store(const std::string& address, const std::string& user,
                   const std::string& password) override {
    kept[address + " " + user] = password;
    return std::nullopt;
  }
  MaybeError forget(const std::string& address, const std::string& user) override {
    kept.erase(address + " " + user);
    return std::nullopt;
  }
  std::map<std::string, std::string> kept;
};

// The desktop's keyring or one in memory, and the answers to the questions the window asks.
class AnsweringDialogs final : public Dialogs {
 public:
  Result<std::string> chooseFile(QWidget*, const std::vector<FileFilter>&,
                                 const QString&) override {
    return dialogCanceled;
  }
  Result<std::string> chooseDirectory(QWidget*, const QString&) override { return dialogCanceled; }
  void showErrorDialog(const Error&, QWidget*) override {}
  void showInfoDialog(const QString&, const QString&, const QString&, QWidget*) override {}
  void showWarningDialog(const QString&, const QString&, const QString&, QWidget*) override {}
  bool confirm(const QString&, const QString& question, const QString&, const QString&,
               QWidget*) override {
    questions << question;
    return answer;
  }
  void dismissQuestion() override {}
  Keyring& keyring() override {
    if (std::getenv("HALVORIX_TEST_KEYRING") != nullptr) return Dialogs::keyring();
    return memory;
  }

  MemoryKeyring memory;
  QStringList questions;
  bool answer = true;
};

// Writes a finished set of `parts` parts into `folder` as a split does: its files and manifest.
void writeSet(const fs::path& folder, const std::string& name, int parts) {
  fs::create_directories(folder);
  output::PartFileNames names(folder.string(), name);
  QVERIFY(!names.openFolder());
  QVERIFY(!names.recordRunBegins());
  for (int n = 0; n < parts; ++n) {
    const std::string path = names.fileName(n);
    { std::ofstream(path) << "SELECT " << n << ";\n"; }
    const int fd = ::open(path.c_str(), O_RDONLY);
    names.fileClosing(fd, path);
    ::close(fd);
  }
  QVERIFY(!names.recordParts(parts));
}

QString env(const char* name) { return QString::fromLocal8Bit(std::getenv(name)); }

template <class T>
T* child(QWidget* parent, const char* name) {
  T* widget = parent->findChild<T*>(QString::fromLatin1(name));
  if (widget == nullptr) qFatal("no widget %s", name);
  return widget;
}

ImportDialog::PartMark markOf(QListWidget* list, int row) {
  return static_cast<ImportDialog::PartMark>(list->item(row)->data(ImportDialog::markRole).toInt());
}

// The dialog as the screen shows it, with the window manager's frame, into the pictures' folder.
void picture(QWidget* dialog, const char* name) {
  const QString folder = env("HALVORIX_IMPORT_SCREENSHOTS");
  if (folder.isEmpty()) return;
  QTest::qWait(300);  // the window manager's frame and the last redraw
  const QRect frame = dialog->frameGeometry();
  const QPixmap shot =
      dialog->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
  QVERIFY(shot.save(QDir(folder).filePath(QString::fromLatin1(name))));
}

}  // namespace

class ImportDialogTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QTemporaryDir> temp;
  AnsweringDialogs dialogs;

  fs::path dir() { return fs::path(temp->path().toStdString()); }

  // A dialog for the set in `folder`, its form filled.
  std::unique_ptr<ImportDialog> dialogFor(const QString& folder, const QString& address,
                                          const QString& user, const QString& password,
                                          bool remember = false) {
    auto dialog = std::make_unique<ImportDialog>(folder, dialogs.keyring());
    dialog->show();
    child<QLineEdit>(dialog.get(), "entryImportAddress")->setText(address);
    child<QLineEdit>(dialog.get(), "entryImportUser")->setText(user);
    child<QLineEdit>(dialog.get(), "entryImportPassword")->setText(password);
    child<QCheckBox>(dialog.get(), "checkRememberPassword")->setChecked(remember);
    return dialog;
  }

  // Presses Import and waits until the run ends.
  static void importAndWait(ImportDialog* dialog, QPushButton* button) {
    button->click();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->running(), 120000);
  }

 private slots:
  // As the window looks: its theme.
  void initTestCase() { installTheme(*qApp); }

  void init() {
    QSettings(QSettings::IniFormat, QSettings::UserScope, "halvorix", "halvorix").clear();
    temp = std::make_unique<QTemporaryDir>();
    QVERIFY(temp->isValid());
    dialogs.memory.kept.clear();
    dialogs.questions.clear();
  }
  void cleanup() { temp.reset(); }

  void progressLine_data() {
    QTest::addColumn<qint64>("done");
    QTest::addColumn<qint64>("toSend");
    QTest::addColumn<qint64>("sent");
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<double>("left");
    QTest::addColumn<QString>("text");
    QTest::newRow("unknown time") << 0LL << 46LL << 0LL << 96468992LL << -1.0
                                  << "0 of 46 parts · 0.0 of 92.0 MB";
    QTest::newRow("minutes") << 3LL << 46LL << 4194304LL << 96468992LL << 427.4
                             << "3 of 46 parts · 4.0 of 92.0 MB · 07:07 left";
    QTest::newRow("hours") << 1LL << 500LL << 2097152LL << 1073741824LL << 3725.0
                           << "1 of 500 parts · 2.0 of 1024.0 MB · 1:02:05 left";
    QTest::newRow("one part") << 0LL << 1LL << 0LL << 1048576LL << -1.0
                              << "0 of 1 part · 0.0 of 1.0 MB";
  }
  void progressLine() {
    QFETCH(qint64, done);
    QFETCH(qint64, toSend);
    QFETCH(qint64, sent);
    QFETCH(qint64, bytes);
    QFETCH(double, left);
    QFETCH(QString, text);
    QCOMPARE(importProgressText(done, toSend, sent, bytes, left), text);
  }

  // The form says where the import goes, takes nothing incomplete, and refuses a set that is not
  // one to import.
  void formSaysWhereTheImportGoes() {
    writeSet(dir() / "set", "shop", 3);
    auto dialog = dialogFor(temp->filePath("set"), "", "", "");
    auto* start = child<QPushButton>(dialog.get(), "buttonImportStart");
    auto* network = child<QLabel>(dialog.get(), "labelImportNetwork");
    QVERIFY(!start->isEnabled());
    QVERIFY(network->text().contains("never uses the network"));
    QVERIFY(child<QLabel>(dialog.get(), "labelImportSet")->text().startsWith("3 parts of shop"));

    child<QLineEdit>(dialog.get(), "entryImportAddress")->setText("https://db.example.com/pma/");
    child<QLineEdit>(dialog.get(), "entryImportUser")->setText("shop");
    QVERIFY(!start->isEnabled());  // no password yet
    child<QLineEdit>(dialog.get(), "entryImportPassword")->setText("secret");
    QVERIFY(start->isEnabled());
    QVERIFY(network->text().contains("talks to db.example.com only"));
    QCOMPARE(child<QLineEdit>(dialog.get(), "entryImportPassword")->echoMode(),
             QLineEdit::Password);
    picture(dialog.get(), "import-form.png");

    // A fingerprint that is none: refused on the form, nothing sent.
    child<QLineEdit>(dialog.get(), "entryImportPin")->setText("abc");
    start->click();
    QVERIFY(!dialog->running());
    QVERIFY(child<QLabel>(dialog.get(), "labelImportFormMessage")->text().contains("abc"));
    child<QLineEdit>(dialog.get(), "entryImportPin")->clear();

    // Plain http to another machine: said, and refused without a byte sent.
    child<QLineEdit>(dialog.get(), "entryImportAddress")->setText("http://192.0.2.1/pma/");
    QVERIFY(network->text().contains("in the clear"));
    start->click();
    QVERIFY(!dialog->running());
    QVERIFY(!child<QLabel>(dialog.get(), "labelImportFormMessage")->text().isEmpty());
    QVERIFY(!ImportSettings().unfinished());

    // A set still being written is no set to import.
    output::PartFileNames names(temp->filePath("set").toStdString(), "shop");
    QVERIFY(!names.recordRunBegins());
    auto unfinished = dialogFor(temp->filePath("set"), "https://db.example.com/", "u", "p");
    QVERIFY(child<QLabel>(unfinished.get(), "labelImportSet")->text().contains("incomplete"));
    QVERIFY(!child<QPushButton>(unfinished.get(), "buttonImportStart")->isEnabled());
  }

  // A split's results page offers the import of the set it wrote.
  void resultsPageOffersTheImport() {
    {
      std::ofstream dump(dir() / "shop.sql");
      dump << "CREATE TABLE t (a INT, b TEXT);\n";
      for (int i = 0; i < 8000; ++i) dump << "INSERT INTO t VALUES (" << i << ",'some text');\n";
    }
    MainWindow window(std::make_unique<AnsweringDialogs>());
    window.show();
    child<QLineEdit>(&window, "entrySQLFile")->setText(temp->filePath("shop.sql"));
    child<QLineEdit>(&window, "entryTargetDirectory")->setText(temp->filePath("parts"));
    child<QLineEdit>(&window, "entryMaximumFileSize")->setText("0.1");
    child<QPushButton>(&window, "buttonSplit")->click();
    QTRY_VERIFY_WITH_TIMEOUT(child<QWidget>(&window, "resultsUI")->isVisible(), 20000);
    auto* import = child<QPushButton>(&window, "buttonResultsImport");
    QVERIFY(import->isVisible());
    import->click();
    ImportDialog* dialog = window.imports().dialog();
    QVERIFY(dialog != nullptr && dialog->isVisible());
    const QString set = child<QLabel>(dialog, "labelImportSet")->text();
    QVERIFY2(set.contains(" parts of shop") && set.endsWith(temp->filePath("parts")),
             qPrintable(set));
    QVERIFY(child<QListWidget>(dialog, "listImportParts")->count() > 1);
  }

  // A session's start offers the import an earlier one left unfinished, and only that.
  void anUnfinishedImportIsOfferedAtTheStart() {
    writeSet(dir() / "set", "shop", 3);
    const std::string target = "http://127.0.0.1:9/ -";
    {
      import::ImportState state((dir() / "set").string(), "shop");
      QVERIFY(!state.load());
      QVERIFY(!state.mark("shop_0.sql", import::ImportState::Mark::Imported, 9, target));
    }
    const ImportChoices choices{
        temp->filePath("set"), "shop", "http://127.0.0.1:9/", "adminer", "webtest", "", true, ""};
    QWidget window;
    window.show();
    ImportOffer offer(dialogs, window);
    offer.offerToResume();
    QVERIFY(dialogs.questions.isEmpty());  // none was started

    ImportSettings().started(choices);
    dialogs.answer = false;
    offer.offerToResume();
    QCOMPARE(dialogs.questions.size(), 1);
    QVERIFY(dialogs.questions.front().contains("stopped after 1 of its 3 parts"));
    QVERIFY(offer.dialog() == nullptr);

    // Resumed without a kept password: the form waits for it, filled with the rest.
    dialogs.answer = true;
    offer.offerToResume();
    QVERIFY(offer.dialog() != nullptr);
    QCOMPARE(child<QLineEdit>(offer.dialog(), "entryImportAddress")->text(),
             QStringLiteral("http://127.0.0.1:9/"));
    QCOMPARE(child<QComboBox>(offer.dialog(), "comboImportTool")->currentData().toString(),
             QStringLiteral("adminer"));
    QVERIFY(!offer.dialog()->running());

    // Once every part is in, nothing is offered, and the settings forget the import.
    {
      import::ImportState state((dir() / "set").string(), "shop");
      QVERIFY(!state.load());
      QVERIFY(!state.mark("shop_1.sql", import::ImportState::Mark::Imported, 9, target));
      QVERIFY(!state.mark("shop_2.sql", import::ImportState::Mark::Imported, 9, target));
    }
    dialogs.questions.clear();
    offer.offerToResume();
    QVERIFY(dialogs.questions.isEmpty());
    QVERIFY(!ImportSettings().unfinished());
  }

  // The desktop's keyring keeps, gives back and forgets a password (on the private Secret
  // Service of tests/ui/privatekeyring.sh).
  void desktopKeyringKeepsAPassword() {
    if (env("HALVORIX_TEST_KEYRING") != QStringLiteral("desktop")) {
      QSKIP("no private Secret Service: run inside tests/ui/privatekeyring.sh");
    }
    Keyring& keyring = dialogs.keyring();
    const std::string address = "https://db.example.com/pma/";
    QVERIFY(!keyring.forget(address, "shop"));
    auto none = keyring.password(address, "shop");
    QVERIFY2(none, none ? "" : none.error().message().c_str());
    QVERIFY(!*none);
    QVERIFY(!keyring.store(address, "shop", "pässword 1"));
    QVERIFY(!keyring.store(address, "other", "pässword 2"));
    auto kept = keyring.password(address, "shop");
    QVERIFY(kept && *kept);
    QCOMPARE(**kept, std::string("pässword 1"));
    QVERIFY(!keyring.forget(address, "shop"));
    QVERIFY(!*keyring.password(address, "shop"));
    QCOMPARE(**keyring.password(address, "other"), std::string("pässword 2"));
  }

  // Against the web tools webimport.sh starts: a wrong password, then a set imported through
  // Adminer stopped after its first part and resumed, the password kept in the keyring; the same
  // set through phpMyAdmin; and a part the tool refuses.
  void webImport() {
    const QString adminer = env("HALVORIX_TEST_ADMINER");
    if (adminer.isEmpty()) QSKIP("no web tools: run by tests/webimport/webimport.sh");
    const QString set = env("HALVORIX_TEST_SET");
    const QString user = env("HALVORIX_TEST_USER");
    const QString password = env("HALVORIX_TEST_PASSWORD");

    // A wrong password: back to the form, with the tool's refusal, nothing imported.
    {
      auto dialog = dialogFor(set, adminer, user, "not the password", true);
      importAndWait(dialog.get(), child<QPushButton>(dialog.get(), "buttonImportStart"));
      const QString said = child<QLabel>(dialog.get(), "labelImportFormMessage")->text();
      QVERIFY2(said.contains("refused the login"), qPrintable(said));
      QVERIFY(child<QPushButton>(dialog.get(), "buttonImportStart")->isVisible());
      QVERIFY(!*dialogs.keyring().password(adminer.toStdString(), user.toStdString()));
    }

    // Stopped once the first part is in, then resumed: every part ticked, each sent once.
    auto dialog = dialogFor(set, adminer, user, password, true);
    auto* list = child<QListWidget>(dialog.get(), "listImportParts");
    QVERIFY(list->count() >= 3);
    child<QPushButton>(dialog.get(), "buttonImportStart")->click();
    QTRY_VERIFY_WITH_TIMEOUT(markOf(list, 0) == ImportDialog::PartMark::Imported, 60000);
    picture(dialog.get(), "import-progress.png");
    child<QPushButton>(dialog.get(), "buttonImportStop")->click();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->running(), 60000);
    const QString status = child<QLabel>(dialog.get(), "labelImportMessage")->text();
    QVERIFY2(status.contains("was stopped before"), qPrintable(status));
    QVERIFY(markOf(list, list->count() - 1) == ImportDialog::PartMark::Waiting);
    QVERIFY(ImportSettings().unfinished());
    auto* resume = child<QPushButton>(dialog.get(), "buttonImportResume");
    QVERIFY(resume->isVisible());
    importAndWait(dialog.get(), resume);
    for (int row = 0; row < list->count(); ++row) {
      QVERIFY2(markOf(list, row) == ImportDialog::PartMark::Imported,
               qPrintable(list->item(row)->text()));
    }
    QVERIFY(child<QLabel>(dialog.get(), "labelImportHeading")->text().startsWith("All done"));
    QVERIFY(!ImportSettings().unfinished());
    // Kept in the keyring, not in the settings file.
    auto kept = dialogs.keyring().password(adminer.toStdString(), user.toStdString());
    QVERIFY(kept && *kept && **kept == password.toStdString());
    QFile settingsFile(
        QSettings(QSettings::IniFormat, QSettings::UserScope, "halvorix", "halvorix").fileName());
    QVERIFY(settingsFile.open(QIODevice::ReadOnly));
    QVERIFY(!settingsFile.readAll().contains(password.toUtf8()));
    dialog.reset();

    // A new dialog for the set starts with the choices and the kept password; the set is in.
    auto again = std::make_unique<ImportDialog>(set, dialogs.keyring());
    QCOMPARE(child<QLineEdit>(again.get(), "entryImportPassword")->text(), password);
    importAndWait(again.get(), child<QPushButton>(again.get(), "buttonImportStart"));
    QVERIFY(child<QLabel>(again.get(), "labelImportHeading")->text().contains("earlier run"));
    again.reset();

    // The tool's SQL error: the part crossed, the tool's message shown.
    const QString bad = env("HALVORIX_TEST_BADSET");
    auto refused = dialogFor(bad, env("HALVORIX_TEST_PHPMYADMIN"), user, password);
    auto* badList = child<QListWidget>(refused.get(), "listImportParts");
    importAndWait(refused.get(), child<QPushButton>(refused.get(), "buttonImportStart"));
    const QString error = child<QLabel>(refused.get(), "labelImportMessage")->text();
    QVERIFY2(error.contains("phpMyAdmin refused") && error.contains("doesn't exist"),
             qPrintable(error));
    QVERIFY(markOf(badList, badList->count() - 1) == ImportDialog::PartMark::Refused);
    QVERIFY(child<QPushButton>(refused.get(), "buttonImportResume")->isVisible());
    picture(refused.get(), "import-error.png");
  }
};

QTEST_MAIN(ImportDialogTest)
#include "importdialog_test.moc"
