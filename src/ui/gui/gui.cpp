#include "ui/gui/gui.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMetaObject>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QShortcut>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <system_error>
#include <utility>

#include "configproduction.h"
#include "core/run/splitstatusport.h"
#include "core/run/splitter.h"
#include "ui/gui/NumericalEntry.h"
#include "ui/gui/card.h"
#include "ui/gui/dialogs.h"
#include "ui/gui/headline.h"
#include "ui/gui/linklabel.h"
#include "ui/gui/progresstext.h"
#include "ui/gui/theme.h"
#include "ui/gui/utils.h"

namespace halvorix::gui {

namespace {

// The bar runs from 0 to 1 in this many steps (Qt's bar counts in integers).
constexpr int progressSteps = 10000;
// The bar moves only when the share has grown by more than this: at most about 400 redraws.
constexpr double progressStep = 0.0025;
// The line under the bar (parts, megabytes, time left) is redrawn at most this often, and with
// every step of the bar.
constexpr std::chrono::milliseconds statusInterval{250};
// A run that would write more part files than this is asked about first: a size typed a thousand
// times too small fills a folder with tens of thousands of files.
constexpr std::uint64_t manyParts = 1000;
// The window's size when nothing is remembered, and its smallest.
constexpr QSize windowSize{485, 478};

// The settings the window keeps between sessions: on Linux ~/.config/halvorix/halvorix.ini.
class windowSettings final : public QSettings {
 public:
  windowSettings()
      : QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("halvorix"),
                  QStringLiteral("halvorix")) {}
};
const QString keyWindowSize = QStringLiteral("window/size");
const QString keyMaximumSize = QStringLiteral("split/maximumSize");
const QString keyCompressParts = QStringLiteral("split/compressParts");
// The folder in which the last split's target was, when that was not the dump's own folder: the
// next dumps' targets are proposed there.
const QString keyTargetParent = QStringLiteral("split/targetParent");

// An image drawn inside its area with its aspect ratio kept, centred.
class fittedImage final : public QWidget {
 public:
  fittedImage(const QString& resource, QSize minimum_) : image(resource), minimum(minimum_) {
    setObjectName(QStringLiteral("image"));
  }
  QSize minimumSizeHint() const override { return minimum; }
  QSize sizeHint() const override { return minimum; }

 protected:
  void paintEvent(QPaintEvent* /*event*/) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QSizeF size = image.size();
    size.scale(QSizeF(this->size()), Qt::KeepAspectRatio);
    const QPointF topLeft((width() - size.width()) / 2, (height() - size.height()) / 2);
    painter.drawPixmap(QRectF(topLeft, size), image, QRectF(image.rect()));
  }

 private:
  QPixmap image;
  QSize minimum;
};

// A button with its text and nothing else, as wide as its text needs.
QPushButton* narrowButton(const QString& text, const QString& name) {
  auto* button = new QPushButton(text);
  button->setObjectName(name);
  button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  button->setFixedWidth(button->fontMetrics().horizontalAdvance(text) + 4 * uiPadding);
  return button;
}

QLabel* link(const QString& text, const QString& target, const QString& name) {
  auto* label = new LinkLabel(text, target);
  label->setObjectName(name);
  return label;
}

QVBoxLayout* column(QWidget* owner) {
  auto* layout = new QVBoxLayout(owner);
  layout->setContentsMargins(0, 0, 0, 0);
  return layout;
}

// Stands between the window and its close button: lets Gui decide whether it closes now, and
// remembers the size of a window that closes.
class closeGuard final : public QObject {
 public:
  closeGuard(Gui& gui_, QWidget* parent) : QObject(parent), gui(gui_) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Close) {
      if (!gui.allowClose()) {
        event->ignore();
        return true;
      }
      windowSettings().setValue(keyWindowSize, static_cast<QWidget*>(watched)->size());
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  Gui& gui;
};

// "1 part file", "3 part files".
QString partFiles(std::int64_t n) {
  return QStringLiteral("%1 part %2")
      .arg(n)
      .arg(n == 1 ? QStringLiteral("file") : QStringLiteral("files"));
}

std::filesystem::path toPath(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.constData()),
                                             static_cast<std::size_t>(utf8.size())));
}

QString fromPath(const std::filesystem::path& path) {
  const std::u8string utf8 = path.u8string();
  return QString::fromUtf8(reinterpret_cast<const char*>(utf8.data()),
                           static_cast<qsizetype>(utf8.size()));
}

// The folder a chooser opens at for the path in a field: the path itself when it is a folder,
// else the nearest folder above it that exists; empty when there is none (the system decides).
QString existingFolder(const QString& field) {
  if (field.isEmpty()) {
    return {};
  }
  std::filesystem::path path = std::filesystem::absolute(toPath(field)).lexically_normal();
  std::error_code ec;
  while (!std::filesystem::is_directory(path, ec)) {
    if (!path.has_relative_path()) {
      return {};
    }
    path = path.parent_path();
  }
  return fromPath(path);
}

// The folder that holds path, as written: "/data/out" gives "/data".
std::filesystem::path parentOf(const std::string& path) {
  std::filesystem::path normal =
      std::filesystem::absolute(toPath(QString::fromStdString(path))).lexically_normal();
  if (!normal.has_filename()) {
    normal = normal.parent_path();  // "/data/out/"
  }
  return normal.parent_path();
}

}  // namespace

// What a run left, read on its reporting thread once it has ended.
struct runOutcome {
  std::int64_t parts = 0;
  std::int64_t removedEarlierParts = 0;
  bool compressed = false;
  std::vector<std::pair<std::string, std::uint64_t>> oversized;
  std::vector<std::string> sessionWarnings;    // what later parts run otherwise than the dump would
  Result<std::string> readme = std::string();  // the readme's path, or why it was not written
};

// The renderer of one run: tags its reports with the run, and keeps what only the run's
// reporting thread touches.
class runReporter final : public adapter::SplitStatusRenderer {
 public:
  explicit runReporter(Gui& gui_) : gui(gui_) {}
  void RenderSplitStatus(adapter::SplitStatusViewModel splitStatusViewModel) override {
    gui.renderRunStatus(*this, splitStatusViewModel);
  }

  Gui& gui;
  // Set on the UI thread before the run's threads start; read by them for the readme.
  std::weak_ptr<adapter::SplitController> controller;
  // The bar's value as last posted by this run, and whether it shows a busy bar instead.
  double shownProgress = 0.0;
  bool busyShown = false;
  std::chrono::steady_clock::time_point statusPosted;  // the line under the bar, last posted
  // The maximum part size as the user typed it, for the readme («1.5 MB»).
  std::string maxSize;
  bool compressed = false;  // the parts are .sql.gz files
};

Gui::Gui(std::unique_ptr<Dialogs> dialogs_, SplitControllerFactory newSplitController_)
    : dialogs(std::move(dialogs_)), newSplitController(std::move(newSplitController_)) {
  runs.push_back(std::make_unique<runReporter>(*this));
  latestRun = runs.back().get();
}

Gui::~Gui() {
  delete halvorixWindow;
  halvorixWindow = nullptr;
}

void Gui::BuildAndRun(const std::string& version_) {
  QCoreApplication::setApplicationName(QString::fromUtf8(config::applicationName));
  QCoreApplication::setApplicationVersion(QString::fromUtf8(config::version));
  QCoreApplication::setOrganizationDomain(QString::fromUtf8(config::homepageDomain));
  QGuiApplication::setDesktopFileName(QString::fromUtf8(config::applicationId));
  // The program takes no command line; Qt's own options do not apply either.
  static int argc = 1;
  static char name[] = "halvorix";
  static char* argv[] = {name, nullptr};
  halvorixApp = std::make_unique<QApplication>(argc, argv);
  halvorixApp->setProperty("buildNumber", config::buildNumber);
  QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/appicon.png")));
  InstallTheme(*halvorixApp);

  Build(version_);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect frame = halvorixWindow->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    halvorixWindow->move(frame.topLeft());
  }
  halvorixWindow->show();
  halvorixWindow->activateWindow();  // so that typing reaches the SQL file entry at once
  const int status = QApplication::exec();
  if (splitController) {
    std::fflush(nullptr);
    std::_Exit(status);
  }
}

void Gui::Build(const std::string& version_) {
  version = version_;
  halvorixWindow = new QWidget;
  halvorixWindow->setObjectName(QStringLiteral("halvorixWindow"));
  halvorixWindow->setWindowTitle(QStringLiteral("Halvorix"));

  // The controls view.
  controlsUI = new QWidget;
  controlsUI->setObjectName(QStringLiteral("controlsUI"));
  QVBoxLayout* controls = column(controlsUI);
  auto addPathRow = [controls](QLineEdit*& entry, QPushButton*& button, const QString& entryName,
                               const QString& buttonName, const QString& what) {
    entry = new QLineEdit;
    entry->setObjectName(entryName);
    // A path longer than the field is read whole in its tooltip.
    QObject::connect(entry, &QLineEdit::textChanged, entry,
                     [entry](const QString& text) { entry->setToolTip(text); });
    button = narrowButton(QStringLiteral("Browse…"), buttonName);
    button->setAccessibleName(QStringLiteral("Browse…"));
    button->setAccessibleDescription(what);
    button->setToolTip(QStringLiteral("Browse… ") + what);
    button->setAutoDefault(true);  // Enter presses it, like Space
    auto* row = new QHBoxLayout;
    row->addWidget(entry, 1);
    row->addWidget(button);
    controls->addLayout(row);
  };
  controls->addWidget(NewCard(ThemeIcon(themeIconNameFile), QStringLiteral("SQL File"),
                              QStringLiteral("The SQL file to split."), nullptr));
  addPathRow(entrySQLFile, buttonSQLFileSelector, QStringLiteral("entrySQLFile"),
             QStringLiteral("buttonSQLFileSelector"), QStringLiteral("for the SQL file to split"));
  controls->addWidget(NewCard(ThemeIcon(themeIconNameFolder), QStringLiteral("Target Directory"),
                              QStringLiteral("The folder for the part files."), nullptr));
  addPathRow(entryTargetDirectory, buttonTargetDirectorySelector,
             QStringLiteral("entryTargetDirectory"),
             QStringLiteral("buttonTargetDirectorySelector"),
             QStringLiteral("for the folder of the part files"));
  Card* headlineMaximumFileSize =
      NewCard(ThemeIcon(themeIconNameGrid), QStringLiteral("Split File Size"),
              QStringLiteral("The maximum size in MB of each part file."), nullptr);
  headlineMaximumFileSize->setObjectName(QStringLiteral("headlineMaximumFileSize"));
  headlineSplittingWidth = static_cast<float>(headlineMaximumFileSize->MinimumSize().width());
  controls->addWidget(headlineMaximumFileSize);
  entryMaximumFileSize = NewNumericalEntry();
  entryMaximumFileSize->setObjectName(QStringLiteral("entryMaximumFileSize"));
  controls->addWidget(entryMaximumFileSize);
  checkCompressParts = new QCheckBox(QStringLiteral("Compress parts (gzip)"));
  checkCompressParts->setObjectName(QStringLiteral("checkCompressParts"));
  checkCompressParts->setToolTip(
      QStringLiteral("Write NAME_0.sql.gz, … and keep each below the maximum as compressed, for "
                     "an upload form that takes .sql.gz files"));
  controls->addWidget(checkCompressParts);
  buttonSplit = new QPushButton(QStringLiteral("Split"));
  buttonSplit->setObjectName(QStringLiteral("buttonSplit"));
  buttonSplit->setEnabled(false);
  buttonSplit->setAutoDefault(true);  // Enter on the focused button splits
  controls->addWidget(buttonSplit);
  labelSplitDisabled = new QLabel;
  labelSplitDisabled->setObjectName(QStringLiteral("labelSplitDisabled"));
  labelSplitDisabled->setAlignment(Qt::AlignHCenter);
  // Always a line high, so that the window keeps its size when the reason comes and goes.
  labelSplitDisabled->setMinimumHeight(labelSplitDisabled->fontMetrics().height());
  controls->addWidget(labelSplitDisabled);

  // The splitting view.
  splittingUI = new QWidget;
  splittingUI->setObjectName(QStringLiteral("splittingUI"));
  QVBoxLayout* splitting = column(splittingUI);
  Card* headlineSplitting = NewCard(ThemeIcon(themeIconNameCopy), QStringLiteral("Splitting"),
                                    QStringLiteral("Splitting the file."), &headlineSplittingWidth);
  headlineSplitting->setObjectName(QStringLiteral("headlineSplitting"));
  splitting->addWidget(headlineSplitting);
  progressBar = new QProgressBar;
  progressBar->setObjectName(QStringLiteral("progressBar"));
  progressBar->setRange(0, progressSteps);
  progressBar->setValue(0);
  splitting->addWidget(progressBar);
  labelSplitStatus = new QLabel;
  labelSplitStatus->setObjectName(QStringLiteral("labelSplitStatus"));
  labelSplitStatus->setWordWrap(true);
  splitting->addWidget(labelSplitStatus);
  buttonCancel = new QPushButton(QStringLiteral("Cancel"));
  buttonCancel->setObjectName(QStringLiteral("buttonCancel"));
  buttonCancel->setToolTip(QStringLiteral("Stop the split (Esc)"));
  splitting->addWidget(buttonCancel);
  // The view itself takes the focus when it shows, so that a second Enter or Space meant for
  // Split does not cancel; Tab reaches Cancel.
  splittingUI->setFocusPolicy(Qt::ClickFocus);

  // The meta column: the background, and over it the logo, the version and the links.
  auto* metaUI = new QWidget;
  metaUI->setObjectName(QStringLiteral("metaUI"));
  auto* metaStack = new QStackedLayout(metaUI);
  metaStack->setStackingMode(QStackedLayout::StackAll);
  auto* background = new QLabel;
  background->setObjectName(QStringLiteral("background"));
  background->setPixmap(QPixmap(QStringLiteral(":/metaBG.png")));
  background->setScaledContents(true);
  background->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  auto* metaContainer = new QWidget;
  QVBoxLayout* meta = column(metaContainer);
  // Half the padding at the sides keeps the column narrow enough for the cards beside it.
  meta->setContentsMargins(uiPadding / 2, uiPadding, uiPadding / 2, uiPadding);
  meta->addWidget(new fittedImage(QStringLiteral(":/icon.png"), QSize(100, 100)));
  meta->addStretch(1);
  auto* versionLabel = new QLabel(QStringLiteral("Version ") + QString::fromStdString(version));
  versionLabel->setObjectName(QStringLiteral("versionLabel"));
  meta->addWidget(versionLabel);
  QLabel* supportLink = link(QStringLiteral("Support"),
                             QStringLiteral("mailto:") + QString::fromUtf8(config::supportMail),
                             QStringLiteral("supportLink"));
  meta->addWidget(supportLink);
  QLabel* homepage = link(QString::fromUtf8(config::homepageDomain),
                          QString::fromUtf8(config::homepageURL), QStringLiteral("homepage"));
  meta->addWidget(homepage);
  metaStack->addWidget(background);
  metaStack->addWidget(metaContainer);
  metaContainer->raise();

  // The window content.
  auto* applicationUI = new QWidget;
  QVBoxLayout* application = column(applicationUI);
  auto* headline = NewHeadline(QStringLiteral("Halvorix"), 3);
  headline->setObjectName(QStringLiteral("headline"));
  application->addWidget(headline);
  application->addWidget(controlsUI);
  application->addWidget(splittingUI);
  application->addStretch(1);
  auto* splitterUI = new QHBoxLayout(halvorixWindow);
  splitterUI->addWidget(metaUI);
  splitterUI->addWidget(applicationUI, 1);
  splittingUI->hide();
  // The requested content size is the smallest; like any window it is never smaller than what its
  // content needs, which with a wide system font is a little more. It opens at the size it had
  // when it was last closed.
  const QSize smallest = windowSize.expandedTo(splitterUI->totalMinimumSize());
  halvorixWindow->setMinimumSize(smallest);
  const windowSettings settings;
  halvorixWindow->resize(settings.value(keyWindowSize).toSize().expandedTo(smallest));
  entryMaximumFileSize->setText(settings.value(keyMaximumSize, QStringLiteral("2")).toString());
  checkCompressParts->setChecked(settings.value(keyCompressParts, false).toBool());

  halvorixWindow->installEventFilter(new closeGuard(*this, halvorixWindow));
  QObject::connect(entrySQLFile, &QLineEdit::textChanged, halvorixWindow,
                   [this](const QString& content) { entrySQLFileOnChanged(content); });
  // A target that differs from the proposal was put there by the user, after the dump.
  QObject::connect(entryTargetDirectory, &QLineEdit::textChanged, halvorixWindow,
                   [this](const QString& content) {
                     targetIsUsers =
                         !content.isEmpty() && content.toStdString() != proposedTargetDirectory;
                   });
  QObject::connect(buttonSQLFileSelector, &QPushButton::clicked, halvorixWindow,
                   [this] { buttonClickSelectSQLFile(); });
  QObject::connect(buttonTargetDirectorySelector, &QPushButton::clicked, halvorixWindow,
                   [this] { buttonClickSelectTargetDirectory(); });
  QObject::connect(buttonSplit, &QPushButton::clicked, halvorixWindow,
                   [this] { buttonClickSplit(); });
  QObject::connect(buttonCancel, &QPushButton::clicked, halvorixWindow,
                   [this] { buttonClickCancel(); });
  for (QLineEdit* entry :
       {entrySQLFile, entryTargetDirectory, static_cast<QLineEdit*>(entryMaximumFileSize)}) {
    QObject::connect(entry, &QLineEdit::returnPressed, halvorixWindow, [this] { pressSplit(); });
  }
  // Esc cancels a split as the Cancel button does; Ctrl+Q closes the window as its close button
  // does, asking first during a split.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), halvorixWindow);
  QObject::connect(escape, &QShortcut::activated, halvorixWindow, [this] {
    if (!splittingUI->isHidden() && buttonCancel->isEnabled()) {
      buttonClickCancel();
    }
  });
  auto* quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), halvorixWindow);
  QObject::connect(quit, &QShortcut::activated, halvorixWindow,
                   [this] { halvorixWindow->close(); });

  // Tab goes through the controls in the order they are read, the links of the meta column last;
  // typing goes to the SQL file entry from the start.
  QWidget* const tabOrder[] = {entrySQLFile,         buttonSQLFileSelector,
                               entryTargetDirectory, buttonTargetDirectorySelector,
                               entryMaximumFileSize, checkCompressParts,
                               buttonSplit,          buttonCancel,
                               supportLink,          homepage};
  for (std::size_t i = 1; i < std::size(tabOrder); ++i) {
    QWidget::setTabOrder(tabOrder[i - 1], tabOrder[i]);
  }
  entrySQLFile->setFocus();

  entrySQLFileOnChanged(entrySQLFile->text());  // the reason Split is disabled at start
  if (!initialSQLFile.empty()) {
    entrySQLFile->setText(QString::fromStdString(initialSQLFile));
  }
}

void Gui::buttonClickSelectSQLFile() {
  // Compressed dumps are told by their first bytes; the names only help the chooser. "*", not
  // "*.*": a dump need not have an extension.
  const Result<std::string> fileName = dialogs->ChooseFile(
      halvorixWindow,
      {{QStringLiteral("SQL files"),
        {QStringLiteral("*.sql"), QStringLiteral("*.sql.gz"), QStringLiteral("*.sql.bz2"),
         QStringLiteral("*.sql.xz"), QStringLiteral("*.sql.zst")}},
       {QStringLiteral("All files"), {QStringLiteral("*")}}},
      existingFolder(entrySQLFile->text()));
  if (!fileName) {
    ShowError(*dialogs, fileName.error(), ErrorDialogCanceled, halvorixWindow);
    return;
  }
  entrySQLFile->setText(QString::fromStdString(*fileName));
  proposeTargetDirectory(*fileName);  // a chosen dump replaces any target
}

void Gui::proposeTargetDirectory(const std::string& sqlFile) {
  proposedTargetDirectory = run::proposeTargetDirectory(sqlFile);
  const QString parent = windowSettings().value(keyTargetParent).toString();
  std::error_code ec;
  if (!parent.isEmpty() && std::filesystem::is_directory(toPath(parent), ec)) {
    proposedTargetDirectory =
        (toPath(parent) / toPath(QString::fromStdString(run::pureFileName(sqlFile) + "_split")))
            .string();
  }
  entryTargetDirectory->setText(QString::fromStdString(proposedTargetDirectory));
}

void Gui::buttonClickSelectTargetDirectory() {
  // At the target's folder, or the nearest above it that exists; for an empty field, at the dump's.
  QString start = existingFolder(entryTargetDirectory->text());
  if (start.isEmpty()) {
    start = existingFolder(entrySQLFile->text());
  }
  const Result<std::string> directoryName = dialogs->ChooseDirectory(halvorixWindow, start);
  if (!directoryName) {
    ShowError(*dialogs, directoryName.error(), ErrorDialogCanceled, halvorixWindow);
    return;
  }
  entryTargetDirectory->setText(QString::fromStdString(*directoryName));
}

void Gui::entrySQLFileOnChanged(const QString& content) {
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(toPath(content), ec);
  const bool exists = !ec && std::filesystem::exists(status);
  buttonSplit->setEnabled(exists);
  if (exists) {
    labelSplitDisabled->clear();
  } else if (content.isEmpty()) {
    labelSplitDisabled->setText(QStringLiteral("Choose the SQL file to split"));
  } else if (!ec || ec == std::errc::no_such_file_or_directory ||
             ec == std::errc::not_a_directory) {
    labelSplitDisabled->setText(QStringLiteral("No file at this path"));
  } else {
    labelSplitDisabled->setText(QStringLiteral("This path cannot be examined: ") +
                                QString::fromStdString(ec.message()));
  }
  // The target follows the dump, chosen or typed, unless the user has typed or chosen a target
  // since the dump last changed: a target put there before belonged to the dump before.
  targetIsUsers = false;
  if (std::filesystem::is_regular_file(status)) {
    proposeTargetDirectory(content.toStdString());
  }
}

void Gui::pressSplit() {
  if (buttonSplit->isEnabled() && buttonSplit->isVisible()) {
    buttonSplit->click();
  }
}

void Gui::buttonClickSplit() {
  setProgress(0);
  const Result<std::uint64_t> maxFileSize =
      ParseMegabytes(entryMaximumFileSize->text().toStdString());
  if (!maxFileSize) {
    ShowError(*dialogs, maxFileSize.error(), canceledError, halvorixWindow);
    return;
  }
  const std::string file = entrySQLFile->text().toStdString();
  const std::string targetDirectory = entryTargetDirectory->text().toStdString();

  auto run = std::make_unique<runReporter>(*this);
  run->maxSize = entryMaximumFileSize->text().toStdString() + " MB";
  run->compressed = checkCompressParts->isChecked();
  // Built, not started: the run's questions come first, and a run not started is dropped.
  const std::shared_ptr<adapter::SplitController> controller = newSplitController(
      file, targetDirectory, *maxFileSize, *run, {.compressParts = run->compressed});
  // A folder that holds the user's own files named like parts is refused, in the CLI's words.
  const Result<std::int64_t> earlierParts = controller->EarlierPartsToRemove();
  if (!earlierParts) {
    ShowError(*dialogs, earlierParts.error(), canceledError, halvorixWindow);
    entryTargetDirectory->setFocus();
    return;
  }
  if (!confirmPartCount(file, *maxFileSize)) {
    entryMaximumFileSize->setFocus();
    return;
  }
  if (*earlierParts > 0 &&
      !dialogs->Confirm(
          QStringLiteral("Remove the earlier split?"),
          QStringLiteral("Remove the %1 of the earlier split?\n\n%2 holds them, from an earlier "
                         "split of the same name; the new split replaces them.")
              .arg(*earlierParts == 1 ? QStringLiteral("part file") : partFiles(*earlierParts),
                   entryTargetDirectory->text()),
          QStringLiteral("Remove and Split"), QStringLiteral("Don't Split"), halvorixWindow)) {
    return;
  }
  rememberChoices(file, targetDirectory);
  toSplittingUI();

  splitController = controller;
  run->controller = splitController;
  latestRun = run.get();
  runs.push_back(std::move(run));
  runActive = true;
  closeWhenRunEnds = false;
  runStart = std::chrono::steady_clock::now();
  splitController->ClearAndSplit();
}

bool Gui::confirmPartCount(const std::string& file, std::uint64_t maxFileSize) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(toPath(QString::fromStdString(file)), ec);
  if (ec) {
    return true;  // a pipe or a folder: the run itself says what it makes of it
  }
  const std::uint64_t parts = size / maxFileSize + (size % maxFileSize != 0 ? 1 : 0);
  if (parts <= manyParts) {
    return true;
  }
  const QString count = QLocale(QLocale::English).toString(static_cast<qulonglong>(parts));
  return dialogs->Confirm(
      QStringLiteral("Write %1 part files?").arg(count),
      QStringLiteral("At %1 MB each, %2 makes about %3 part files. Split it into that many files?")
          .arg(entryMaximumFileSize->text(),
               fromPath(toPath(QString::fromStdString(file)).filename()), count),
      QStringLiteral("Split into %1 Files").arg(count), QStringLiteral("Change the Size"),
      halvorixWindow);
}

void Gui::rememberChoices(const std::string& file, const std::string& targetDirectory) {
  windowSettings settings;
  settings.setValue(keyMaximumSize, entryMaximumFileSize->text());
  settings.setValue(keyCompressParts, checkCompressParts->isChecked());
  // Targets beside their dumps need no folder remembered; a target elsewhere makes its folder
  // the home of the next dumps' targets.
  const std::filesystem::path parent = parentOf(targetDirectory);
  if (parent == parentOf(file)) {
    settings.remove(keyTargetParent);
  } else {
    settings.setValue(keyTargetParent, fromPath(parent));
  }
}

bool Gui::allowClose() {
  if (!runActive) {
    return true;
  }
  if (closeWhenRunEnds) {
    return false;  // the window already says that it closes when the run has stopped
  }
  // After Cancel the run is only winding down: the window waits for it without asking.
  if (splittingUI->isVisible()) {
    askingToStop = true;
    const bool stop = dialogs->Confirm(
        QStringLiteral("Stop the split?"),
        QStringLiteral("A split is running. Stop it and close Halvorix? The part files written so "
                       "far stay in the folder, each whole, but the set is incomplete."),
        QStringLiteral("Stop and Close"), QStringLiteral("Keep Splitting"), halvorixWindow);
    askingToStop = false;
    if (!runActive) {
      // The run ended while the question was open, which took the question away; a "Stop and
      // Close" that came in the same moment still closes.
      return stop;
    }
    if (!stop) {
      return false;
    }
  }
  closeWhenRunEnds = true;
  splitController->CancelSplitting();
  showStopping();
  return false;  // the run's last report closes the window
}

void Gui::showStopping() {
  toSplittingUI();
  buttonCancel->setEnabled(false);
  labelSplitStatus->setText(
      QStringLiteral("Stopping the split; Halvorix closes once the part "
                     "file being written is whole."));
}

bool Gui::endRun() {
  runActive = false;
  if (askingToStop) {
    dialogs->DismissQuestion();
  }
  if (closeWhenRunEnds) {
    closeWhenRunEnds = false;
    halvorixWindow->close();
    return true;
  }
  return false;
}

void Gui::buttonClickCancel() {
  if (splitController) {
    splitController->CancelSplitting();
  }
  toControlsUI();
}

void Gui::RenderSplitStatus(adapter::SplitStatusViewModel splitStatusViewModel) {
  renderRunStatus(*latestRun.load(), splitStatusViewModel);
}

void Gui::renderRunStatus(runReporter& run, const adapter::SplitStatusViewModel& viewModel) {
  // On the run's reporting thread: no widget is touched here.
  if (&run != latestRun.load()) {
    return;
  }
  if (!viewModel.Err) {
    bool stepped = false;
    if (viewModel.Progress < 0) {
      if (!run.busyShown) {
        run.busyShown = true;
        post(run, [this] { setBusy(); });
        stepped = true;
      }
    } else if (viewModel.Progress - run.shownProgress > progressStep) {
      run.shownProgress = viewModel.Progress;
      post(run, [this, progress = viewModel.Progress] { setProgress(progress); });
      stepped = true;
    }
    if (!viewModel.Done) {
      const auto now = std::chrono::steady_clock::now();
      if (stepped || now - run.statusPosted >= statusInterval) {
        run.statusPosted = now;
        // Progress comes from the run's worker, between its steps: the count it keeps holds still.
        const auto controller = run.controller.lock();
        const std::int64_t parts = controller ? controller->PartFileCount() : 0;
        post(run, [this, parts, current = viewModel.Current, total = viewModel.Total] {
          showStatus(parts, current, total);
        });
      }
      return;
    }
  }

  // The run has ended: what it left is read here, after its worker has let go of it.
  runOutcome outcome;
  const auto controller = run.controller.lock();
  if (controller) {
    outcome.parts = controller->PartFileCount();
    outcome.removedEarlierParts = controller->RemovedEarlierParts();
  }
  outcome.compressed = run.compressed;
  if (viewModel.Err) {
    post(run, [this, err = *viewModel.Err, outcome, targetPath = viewModel.TargetPath, controller] {
      if (endRun()) {
        return;
      }
      const QString incomplete = QStringLiteral("the folder holds an incomplete set");
      if (err == canceledError) {
        ShowError(*dialogs, err, canceledError, halvorixWindow);  // logged only
        toControlsUI();
        if (outcome.parts > 0) {
          offerToRemoveParts(controller, targetPath, outcome.parts);
        }
        return;
      }
      if (outcome.parts > 0) {
        ShowError(
            *dialogs,
            Error(err.message() + "\n\nThe split stopped after " +
                  partFiles(outcome.parts).toStdString() + ": " + incomplete.toStdString() + "."),
            canceledError, halvorixWindow);
      } else {
        ShowError(*dialogs, err, canceledError, halvorixWindow);
      }
      toControlsUI();
    });
    return;
  }
  if (controller && outcome.parts > 0) {
    outcome.oversized = controller->OversizedParts();
    outcome.sessionWarnings = controller->SessionWarnings();
    outcome.readme = controller->CreateReadme(run.maxSize, version);
  }
  post(run, [this, outcome, targetPath = viewModel.TargetPath] {
    if (endRun()) {
      return;
    }
    if (!outcome.readme) {
      ShowError(*dialogs, outcome.readme.error(), canceledError, halvorixWindow);
    } else {
      showFinished(targetPath, outcome);
    }
    toControlsUI();
  });
}

void Gui::offerToRemoveParts(const std::shared_ptr<adapter::SplitController>& controller,
                             const std::string& targetPath, std::int64_t parts) {
  const QString target = QString::fromStdString(targetPath);
  if (!dialogs->Confirm(QStringLiteral("Canceled"),
                        QStringLiteral("Canceled — the folder holds an incomplete set:\n%1 in\n")
                                .arg(partFiles(parts)) +
                            target + QStringLiteral("\n\nRemove them?"),
                        QStringLiteral("Remove Part Files"), QStringLiteral("Keep Them"),
                        halvorixWindow)) {
    return;
  }
  const Result<std::int64_t> removed = controller->RemoveWrittenParts();
  if (!removed) {
    ShowError(*dialogs, removed.error(), canceledError, halvorixWindow);
  }
}

void Gui::showFinished(const std::string& targetPath, const runOutcome& outcome) {
  const QString target = QString::fromStdString(targetPath);
  const bool warned = !outcome.oversized.empty() || !outcome.sessionWarnings.empty();
  QString message;
  if (outcome.parts == 0) {
    message = QStringLiteral("The dump holds no statements: no part files were written.");
  } else {
    // Parts over the maximum may be refused where they are to go, and parts that run otherwise
    // than the dump would may restore something else: no "All done!" then.
    message = QStringLiteral("%1%2%3 %4 written to\n")
                  .arg(warned ? QString() : QStringLiteral("All done!\n"))
                  .arg(partFiles(outcome.parts))
                  .arg(outcome.compressed ? QStringLiteral(" (.sql.gz)") : QString())
                  .arg(outcome.parts == 1 ? QStringLiteral("was") : QStringLiteral("were")) +
              target;
    // The web tools' own defaults are what most often stops an import part by part.
    message += QStringLiteral(
        "\n\nImport the parts in numerical order, each on its own: from the server's page, with "
        "no database selected, when the dump selects its own; in phpMyAdmin untick \"Enable "
        "foreign key checks\". Both phpMyAdmin and Adminer take .sql.gz parts. The readme tells "
        "more.");
  }
  if (outcome.removedEarlierParts > 0) {
    message +=
        QStringLiteral("\n\n%1 of an earlier run %2 removed.")
            .arg(partFiles(outcome.removedEarlierParts))
            .arg(outcome.removedEarlierParts == 1 ? QStringLiteral("was") : QStringLiteral("were"));
  }
  if (!outcome.oversized.empty()) {
    message += QStringLiteral(
        "\n\nWarning: larger than the maximum, because a single statement or row does not fit "
        "in one part:");
    for (const auto& [path, size] : outcome.oversized) {
      message +=
          QStringLiteral("\n%1 (%2 bytes)")
              .arg(QString::fromStdString(toPath(QString::fromStdString(path)).filename().string()))
              .arg(size);
    }
  }
  for (const std::string& warning : outcome.sessionWarnings) {
    message += QStringLiteral("\n\nWarning: ") + QString::fromStdString(warning) + '.';
  }
  if (outcome.parts > 0 && *outcome.readme != targetPath + "/README.md") {
    message += QStringLiteral(
                   "\n\nThe readme is %1: the README.md in the folder is not from a "
                   "split and was kept.")
                   .arg(QString::fromStdString(
                       toPath(QString::fromStdString(*outcome.readme)).filename().string()));
  }
  if (!warned) {
    ShowInfo(*dialogs, QStringLiteral("Finished"), message, halvorixWindow, target);
  } else {
    dialogs->ShowWarningDialog(QStringLiteral("Finished with a Warning"), message, target,
                               halvorixWindow);
  }
}

void Gui::post(runReporter& run, std::function<void()> show) {
  QMetaObject::invokeMethod(
      halvorixWindow,
      [this, &run, show = std::move(show)] {
        if (&run == latestRun.load()) {
          show();
        }
      },
      Qt::QueuedConnection);
}

void Gui::setProgress(double value) {
  progressBar->setRange(0, progressSteps);
  progressBar->setValue(static_cast<int>(std::lround(value * progressSteps)));
  if (!splittingUI->isHidden()) {
    halvorixWindow->setWindowTitle(ProgressTitle(value));
  }
}

void Gui::setBusy() {
  progressBar->setRange(0, 0);  // Qt draws a busy indicator for an empty range
  if (!splittingUI->isHidden()) {
    halvorixWindow->setWindowTitle(ProgressTitle(-1));
  }
}

void Gui::showStatus(std::int64_t parts, std::int64_t current, std::int64_t total) {
  if (closeWhenRunEnds || splittingUI->isHidden()) {
    return;  // the view says that the run is stopping, or shows the controls after Cancel
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - runStart).count();
  labelSplitStatus->setText(ProgressText(parts, current, total, seconds));
}

void Gui::toSplittingUI() {
  buttonCancel->setEnabled(true);
  labelSplitStatus->clear();
  // The focus goes to the view, also when a question had it (it comes back when the question's
  // window has gone): left to Qt, it lands on a link, which keeps Esc from the shortcut.
  splittingUI->show();
  splittingUI->setFocus();
  controlsUI->hide();
  halvorixWindow->setWindowTitle(ProgressTitle(0));
}

void Gui::toControlsUI() {
  controlsUI->show();
  if (!splittingUI->isHidden()) {
    buttonSplit->setFocus();
  }
  splittingUI->hide();
  halvorixWindow->setWindowTitle(QStringLiteral("Halvorix"));
}

std::unique_ptr<Gui> NewGui() {
  return std::make_unique<Gui>(NewNativeDialogs(), adapter::NewSplitController);
}

}  // namespace halvorix::gui
