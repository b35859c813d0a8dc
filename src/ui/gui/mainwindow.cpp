#include "ui/gui/mainwindow.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <iterator>
#include <optional>
#include <system_error>
#include <utility>

#include "configproduction.h"
#include "core/output/nextsteps.h"
#include "core/output/otherfiles.h"
#include "core/output/printabletext.h"
#include "core/output/runsummary.h"
#include "core/run/partsize.h"
#include "ui/gui/controlsview.h"
#include "ui/gui/dialogs.h"
#include "ui/gui/estimateline.h"
#include "ui/gui/finishednote.h"
#include "ui/gui/headline.h"
#include "ui/gui/importoffer.h"
#include "ui/gui/importtoolchoice.h"
#include "ui/gui/metacolumn.h"
#include "ui/gui/pathtext.h"
#include "ui/gui/progresstext.h"
#include "ui/gui/resultsview.h"
#include "ui/gui/runreporter.h"
#include "ui/gui/splittingview.h"
#include "ui/gui/windowsettings.h"

namespace halvorix::gui {

namespace {

// A run that would write more part files than this is asked about first: a size typed a thousand
// times too small fills a folder with tens of thousands of files.
constexpr std::uint64_t manyParts = 1000;
// The window's size when nothing is remembered, and its smallest.
constexpr QSize windowSize{485, 478};

// A sentence of core/output's wording as a paragraph of a dialog: with a capital, unless it begins
// with a name (a part file's, which has a «.» or «_» in it), and a full stop.
std::string asParagraph(std::string sentence) {
  const std::size_t word = sentence.find(' ');
  const bool plainWord =
      word != std::string::npos && word > 0 &&
      std::all_of(sentence.begin(), sentence.begin() + static_cast<std::ptrdiff_t>(word),
                  [](char c) { return (c >= 'a' && c <= 'z') || c == '\''; });
  if (plainWord) sentence[0] = static_cast<char>(sentence[0] - 'a' + 'A');
  return sentence + ".";
}

// The field that a run's error asks the user to change, when it names one.
std::optional<ControlsView::Field> fieldAtFault(const Error& err) {
  switch (err.code()) {
    case Errc::DumpMissing:
    case Errc::DumpNotFile:
    case Errc::BinaryInput:
      return ControlsView::Field::Dump;
    case Errc::TargetNotFolder:
    case Errc::TargetBusy:
    case Errc::NotWrittenBySplit:
      return ControlsView::Field::Target;
    default:
      return std::nullopt;
  }
}

}  // namespace

MainWindow::MainWindow(std::unique_ptr<Dialogs> dialogs, SplitRunFactory newRun, QWidget* parent)
    : QWidget(parent),
      dialogs_(std::move(dialogs)),
      newRun_(newRun ? std::move(newRun)
                     : [](run::SplitRequest request, run::SplitReports& reports) {
                         return std::make_unique<run::SplitRun>(std::move(request), reports);
                       }),
      settings_(std::make_unique<WindowSettings>()),
      imports_(std::make_unique<ImportOffer>(*dialogs_, *this)),
      controls_(new ControlsView),
      splitting_(new SplittingView(controls_->sizeCardWidth())),
      results_(new ResultsView) {
  setObjectName(QStringLiteral("halvorixWindow"));
  setWindowTitle(QStringLiteral("Halvorix"));

  auto* meta = new MetaColumn(QString::fromUtf8(config::version));
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("applicationUI"));
  auto* application = new QVBoxLayout(content);
  application->setContentsMargins(0, 0, 0, 0);
  auto* headline = new Headline(QStringLiteral("Halvorix"), 3);
  headline->setObjectName(QStringLiteral("headline"));
  application->addWidget(headline);
  application->addWidget(controls_);
  application->addWidget(results_, 1);
  application->addWidget(splitting_);
  application->addStretch(0);
  auto* columns = new QHBoxLayout(this);
  columns->addWidget(meta);
  columns->addWidget(content, 1);
  splitting_->hide();
  results_->hide();
  // The results of a split stay until the user starts again: with another dump, or another split.
  connect(controls_, &ControlsView::dumpPathEdited, results_, &QWidget::hide);
  // The estimate line takes a few lines: the window grows to show them.
  connect(controls_, &ControlsView::dumpPathEdited, this,
          [this] { QTimer::singleShot(0, this, [this] { fitContent(); }); });
  connect(results_, &ResultsView::openFolderAsked, this,
          [this] { openInDesktop(latestRun().request().targetDir); });
  connect(results_, &ResultsView::openReadmeAsked, this,
          [this] { openInDesktop(latestRun().summary().readmePath); });
  connect(results_, &ResultsView::splitCompressedAsked, this, [this] {
    controls_->setCompressParts(true);
    split();
  });
  // The requested content size is the smallest; like any window it is never smaller than what its
  // content needs, which with a wide system font is a little more. It opens at the size it had
  // when it was last closed, in the middle of the screen.
  const QSize smallest = windowSize.expandedTo(columns->totalMinimumSize());
  setMinimumSize(smallest);
  resize(settings_->windowSize().expandedTo(smallest));
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
  }
  controls_->setSizeText(settings_->maximumSize());
  controls_->setCompressParts(settings_->compressParts());
  connect(results_, &ResultsView::importAsked, this,
          [this] { imports_->open(QString::fromStdString(latestRun().request().targetDir)); });
  QTimer::singleShot(0, this, [this] { imports_->offerToResume(); });

  connect(controls_, &ControlsView::dumpPathEdited, this,
          [this](const QString& text) { sqlFileChanged(text); });
  connect(controls_, &ControlsView::targetPathEdited, this, [this] { updateSplitButton(); });
  connect(controls_, &ControlsView::chooseDumpAsked, this, [this] { chooseSqlFile(); });
  connect(controls_, &ControlsView::chooseTargetAsked, this, [this] { chooseTargetDirectory(); });
  connect(controls_, &ControlsView::splitAsked, this, [this] { split(); });
  connect(splitting_, &SplittingView::cancelAsked, this, [this] { cancel(); });
  // Esc cancels a split as the Cancel button does; Ctrl+Q closes the window as its close button
  // does, asking first during a split.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(escape, &QShortcut::activated, this, [this] {
    if (!splitting_->isHidden() && splitting_->canCancel()) {
      cancel();
    }
  });
  auto* quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this);
  connect(quit, &QShortcut::activated, this, [this] { close(); });
  auto* help = new QShortcut(QKeySequence::HelpContents, this);
  connect(help, &QShortcut::activated, this, [this] { showHelp(); });

  // Tab goes through the controls in the order they are read, the links of the meta column last;
  // typing goes to the SQL file entry from the start.
  QWidget* const tabOrder[] = {controls_->lastInTabOrder(), splitting_->cancelControl(),
                               meta->supportLink(), meta->homepageLink()};
  for (std::size_t i = 1; i < std::size(tabOrder); ++i) {
    setTabOrder(tabOrder[i - 1], tabOrder[i]);
  }
  controls_->focus(ControlsView::Field::Dump);
  sqlFileChanged(QString());  // the reason Split is disabled at start
}

MainWindow::~MainWindow() = default;

void MainWindow::setSqlFile(const QString& path) { controls_->setDumpPath(path); }

void MainWindow::closeEvent(QCloseEvent* event) {
  if (!mayClose()) {
    event->ignore();
    return;
  }
  settings_->setWindowSize(size());
  event->accept();
}

void MainWindow::chooseSqlFile() {
  // Compressed dumps are told by their first bytes; the names only help the chooser. "*", not
  // "*.*": a dump need not have an extension.
  const Result<std::string> fileName = dialogs_->chooseFile(
      this,
      {{QStringLiteral("SQL files"),
        {QStringLiteral("*.sql"), QStringLiteral("*.sql.gz"), QStringLiteral("*.sql.bz2"),
         QStringLiteral("*.sql.xz"), QStringLiteral("*.sql.zst")}},
       {QStringLiteral("All files"), {QStringLiteral("*")}}},
      controls_->dumpPath().isEmpty() ? settings_->dumpFolder()
                                      : existingFolder(controls_->dumpPath()));
  if (!fileName) {
    dialogs_->showError(fileName.error(), this);
    return;
  }
  controls_->setDumpPath(QString::fromStdString(*fileName));
  proposeTargetDirectory(*fileName);  // a chosen dump replaces any target
}

void MainWindow::proposeTargetDirectory(const std::string& sqlFile) {
  // Beside the dump, every time: a target folder chosen for one dump (a full tmpfs) is no place
  // for the next.
  proposedTargetDirectory_ = run::proposeTargetDirectory(sqlFile);
  controls_->setTargetPath(QString::fromStdString(proposedTargetDirectory_));
}

void MainWindow::chooseTargetDirectory() {
  // At the target's folder, or the nearest above it that exists; for an empty field, at the dump's.
  QString start = existingFolder(controls_->targetPath());
  if (start.isEmpty()) {
    start = existingFolder(controls_->dumpPath());
  }
  const Result<std::string> directoryName = dialogs_->chooseDirectory(this, start);
  if (!directoryName) {
    dialogs_->showError(directoryName.error(), this);
    return;
  }
  // A folder of the user's own files (Downloads) gets a folder of the parts' own inside it, so
  // that they do not lie loose among the user's files; the field shows it, to be changed.
  const std::string dump = typedPath(controls_->dumpPath()).toStdString();
  const std::string name = run::partNameOf(dump.empty() ? std::string("dump") : dump);
  if (output::holdsOtherFiles(*directoryName, name)) {
    controls_->setTargetPath(QString::fromStdString(*directoryName + "/" + name + "_split"));
    return;
  }
  controls_->setTargetPath(QString::fromStdString(*directoryName));
}

void MainWindow::sqlFileChanged(const QString& typed) {
  const QString content = typedPath(typed);
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(toPath(content), ec);
  // The target follows the dump, chosen or typed: a target put there before belonged to the dump
  // before. A target typed or chosen after the dump stays until the dump changes.
  // A dump typed relative to the window's working folder gets a target that says where it is.
  if (std::filesystem::is_regular_file(status)) {
    const std::filesystem::path absolute = std::filesystem::absolute(toPath(content), ec);
    proposeTargetDirectory(ec ? content.toStdString()
                              : fromPath(absolute.lexically_normal()).toStdString());
  }
  updateSplitButton();
}

void MainWindow::updateSplitButton() {
  const QString dump = typedPath(controls_->dumpPath());
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(toPath(dump), ec);
  QString why;
  if (dump.isEmpty()) {
    why = QStringLiteral("Choose the SQL file to split");
  } else if (!ec && std::filesystem::exists(status)) {
    why.clear();
  } else if (!ec || ec == std::errc::no_such_file_or_directory ||
             ec == std::errc::not_a_directory) {
    why = QStringLiteral("No file at this path");
  } else {
    why = QStringLiteral("This path cannot be examined: ") + QString::fromStdString(ec.message());
  }
  // A target that is empty or blank names no folder; one that is a file cannot hold the parts.
  const QString target = targetFor(typedPath(controls_->targetPath()), dump);
  if (why.isEmpty() && target.trimmed().isEmpty()) {
    why = QStringLiteral("Choose the target folder");
  } else if (why.isEmpty()) {
    const std::filesystem::file_status targetStatus = std::filesystem::status(toPath(target), ec);
    if (std::filesystem::exists(targetStatus) && !std::filesystem::is_directory(targetStatus)) {
      why = QStringLiteral("The target is a file, not a folder");
    }
  }
  controls_->allowSplit(why);
}

void MainWindow::split() {
  showProgress(0);
  const QString sizeText = controls_->sizeText();
  const Result<run::PartSize> maxFileSize = run::PartSize::fromMegabytes(sizeText.toStdString());
  if (!maxFileSize) {
    dialogs_->showError(maxFileSize.error(), this);
    return;
  }
  // The paths as the file system knows them; a relative target in the dump's folder, shown whole.
  const QString dump = typedPath(controls_->dumpPath());
  const QString target = targetFor(typedPath(controls_->targetPath()), dump);
  if (target != controls_->targetPath()) {
    controls_->setTargetPath(target);
  }
  const std::string file = dump.toStdString();
  const std::string targetDirectory = target.toStdString();

  auto reporter = std::make_unique<RunReporter>(*this, static_cast<RunDisplay&>(*this));
  // Made, not started: the run's questions come first, and a run not started is dropped.
  run::SplitRequest request;
  request.dump = file;
  request.targetDir = targetDirectory;
  request.maxPartSize = maxFileSize->bytes;
  request.gzipParts = controls_->compressParts();  // the parts named after the dump
  controls_->importTool().applyTo(request);
  std::unique_ptr<run::SplitRun> splitRun = newRun_(std::move(request), *reporter);
  // A folder that holds the user's own files named like parts is refused, in the CLI's words.
  const Result<std::int64_t> earlierParts = splitRun->earlierPartsToRemove();
  if (!earlierParts) {
    dialogs_->showError(earlierParts.error(), this);
    controls_->focus(fieldAtFault(earlierParts.error()).value_or(ControlsView::Field::Target));
    return;
  }
  if (!confirmPartCount(file, maxFileSize->bytes)) {
    controls_->focus(ControlsView::Field::Size);
    return;
  }
  // A warning the user may go past: the estimate may be wrong, and a full disk ends the run
  // soundly anyway.
  const std::string space = splitRun->spaceWarning();
  if (!space.empty()) {
    QString text = QString::fromStdString(output::printableText(space));
    text[0] = text[0].toUpper();
    if (!dialogs_->confirm(QStringLiteral("Not enough free space?"),
                           text + QStringLiteral(".\n\nSplit anyway?"),
                           QStringLiteral("Split Anyway"), QStringLiteral("Don't Split"), this)) {
      controls_->focus(ControlsView::Field::Target);
      return;
    }
  }
  if (*earlierParts > 0 &&
      !dialogs_->confirm(
          QStringLiteral("Remove the earlier split?"),
          QStringLiteral("Remove the %1 of the earlier split?\n\n%2 holds them, from an earlier "
                         "split of the same name; the new split replaces them.")
              .arg(*earlierParts == 1
                       ? QStringLiteral("part file")
                       : QString::fromStdString(output::partFilesText(*earlierParts)),
                   controls_->targetPath()),
          QStringLiteral("Remove and Split"), QStringLiteral("Don't Split"), this)) {
    return;
  }
  rememberChoices(file);
  toSplittingView();

  // Nothing of an earlier run reaches the window any more; one that has finished is let go, one
  // still winding down stays until it has finished too.
  for (const std::unique_ptr<Run>& earlier : runs_) {
    earlier->reporter->supersede();
    if (earlier->reporter->hasFinished()) {
      earlier->release();
    }
  }
  splitRun->writeReadmeWhenDone(maxFileSize->description, config::version);
  reporter->attach(*splitRun);
  runs_.push_back(std::make_unique<Run>(std::move(reporter), std::move(splitRun)));
  runActive_ = true;
  closeWhenRunEnds_ = false;
  runStart_ = std::chrono::steady_clock::now();
  Run& latest = *runs_.back();
  latest.starter = std::thread([&latest] {
    if (MaybeError err = latest.splitRun->start()) {
      // Nothing started, so the run reports nothing: its end is this error.
      latest.reporter->finished(err);
    }
  });
}

MainWindow::Run::Run(std::unique_ptr<RunReporter> reports, std::unique_ptr<run::SplitRun> run)
    : reporter(std::move(reports)), splitRun(std::move(run)) {}

MainWindow::Run::~Run() { release(); }

void MainWindow::Run::release() {
  if (splitRun) {
    splitRun->cancel();  // nothing, once the run has ended
  }
  if (starter.joinable()) {
    starter.join();
  }
  splitRun.reset();  // joins the run's own thread
}

bool MainWindow::confirmPartCount(const std::string& file, std::uint64_t maxFileSize) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(toPath(QString::fromStdString(file)), ec);
  if (ec) {
    return true;  // a pipe or a folder: the run itself says what it makes of it
  }
  const std::uint64_t parts = run::estimatedPartCount(size, maxFileSize);
  if (parts <= manyParts) {
    return true;
  }
  const QString count = QLocale(QLocale::English).toString(static_cast<qulonglong>(parts));
  return dialogs_->confirm(
      QStringLiteral("Write %1 part files?").arg(count),
      QStringLiteral("At %1 MB each, %2 makes about %3 part files. Split it into that many files?")
          .arg(controls_->sizeText(), fromPath(toPath(QString::fromStdString(file)).filename()),
               count),
      QStringLiteral("Split into %1 Files").arg(count), QStringLiteral("Change the Size"), this);
}

void MainWindow::rememberChoices(const std::string& file) {
  settings_->setMaximumSize(controls_->sizeText());
  settings_->setCompressParts(controls_->compressParts());
  // The file chooser of the next session opens where this dump was.
  settings_->setDumpFolder(fromPath(parentOf(file)));
}

bool MainWindow::mayClose() {
  if (!runActive_) {
    return true;
  }
  if (closeWhenRunEnds_) {
    return false;  // the window already says that it closes when the run has stopped
  }
  // After Cancel the run is only winding down: the window waits for it without asking.
  if (splitting_->isVisible()) {
    askingToStop_ = true;
    const bool stop = dialogs_->confirm(
        QStringLiteral("Stop the split?"),
        QStringLiteral("A split is running. Stop it and close Halvorix? The part files written so "
                       "far stay in the folder, each whole, but the set is incomplete."),
        QStringLiteral("Stop and Close"), QStringLiteral("Keep Splitting"), this);
    askingToStop_ = false;
    if (!runActive_) {
      // The run ended while the question was open, which took the question away; a "Stop and
      // Close" that came in the same moment still closes.
      return stop;
    }
    if (!stop) {
      return false;
    }
  }
  closeWhenRunEnds_ = true;
  latestRun().cancel();
  showStopping();
  return false;  // the run's last report closes the window
}

void MainWindow::showStopping() {
  toSplittingView();
  splitting_->showClosingWhenStopped();
}

bool MainWindow::endRun() {
  runActive_ = false;
  if (askingToStop_) {
    dialogs_->dismissQuestion();
  }
  if (closeWhenRunEnds_) {
    closeWhenRunEnds_ = false;
    close();
    return true;
  }
  return false;
}

void MainWindow::cancel() {
  if (!runs_.empty()) {
    latestRun().cancel();
  }
  toControlsView();
}

void MainWindow::runEnded(const MaybeError& err) {
  if (endRun()) {
    return;
  }
  const std::int64_t parts = latestRun().summary().partCount;
  if (err && err->code() == Errc::Canceled) {
    dialogs_->showError(*err, this);  // logged only
    toControlsView();
    if (parts > 0) {
      offerToRemoveParts(parts);
    }
    return;
  }
  if (err) {
    // The error, then what the folder holds, as it is, in the command line's words, a paragraph
    // each. A message may name what the dump holds: its control bytes are shown, not passed on;
    // each text is made printable apart, so that the breaks between them stay breaks.
    std::string text = output::printableText(err->message());
    for (const std::string& paragraph : output::afterFailureTexts(latestRun().summary())) {
      text += "\n\n" + asParagraph(output::printableText(paragraph));
    }
    dialogs_->showError(Error(err->code(), text), this);
  } else {
    showFinished();
  }
  toControlsView();
  if (const auto field = err ? fieldAtFault(*err) : std::nullopt) {
    controls_->focus(*field);
  }
}

void MainWindow::offerToRemoveParts(std::int64_t parts) {
  // A cancel that came once every part was written stopped only the readme, if that.
  const output::RunSummary& summary = latestRun().summary();
  const QString holds = !summary.complete ? QStringLiteral("the folder holds an incomplete set")
                        : summary.readmePath.empty()
                            ? QStringLiteral(
                                  "every part was written: the folder holds the "
                                  "complete set, without its readme")
                            : QStringLiteral(
                                  "every part was written: the folder holds the "
                                  "complete set");
  if (!dialogs_->confirm(QStringLiteral("Canceled"),
                         QStringLiteral("Canceled — %1:\n%2 in\n%3\n\nRemove them?")
                             .arg(holds, QString::fromStdString(output::partFilesText(parts)),
                                  QString::fromStdString(latestRun().request().targetDir)),
                         QStringLiteral("Remove Part Files"), QStringLiteral("Keep Them"), this)) {
    return;
  }
  const Result<std::int64_t> removed = latestRun().removeWrittenParts();
  if (!removed) {
    dialogs_->showError(removed.error(), this);
  }
}

void MainWindow::showFinished() {
  run::SplitRun& splitRun = latestRun();
  const output::RunSummary& summary = splitRun.summary();
  const FinishedNote note(summary);
  const QString folder = QString::fromStdString(splitRun.request().targetDir);
  dialogs_->showFinishedNotice(note.title(), note.text(), folder, note.isWarning(), this);

  QStringList steps;
  if (summary.partCount > 0) {
    for (const std::string& step : output::nextSteps(summary)) {
      steps << QString::fromStdString(output::printableText(step));
    }
  }
  // Fewer parts compressed: the way there is one button away.
  const run::DumpEstimate* estimate = controls_->estimateLine()->estimate();
  bool offer = false;
  if (!summary.gzipParts && summary.partCount > 1 && estimate != nullptr) {
    const std::uint64_t gzipParts = estimate->gzipParts(summary.maxPartSize, summary.gzipLevel);
    if (gzipParts < static_cast<std::uint64_t>(summary.partCount)) {
      offer = true;
      steps << QStringLiteral(
                   "Compressed, the dump needs about %1 of %2 instead of %3: when the upload form "
                   "takes .sql.gz files, press Split Again Compressed.")
                   .arg(gzipParts == 1 ? QStringLiteral("1 part")
                                       : QStringLiteral("%1 parts").arg(gzipParts))
                   .arg(QString::fromStdString(output::sizeText(summary.maxPartSize)))
                   .arg(summary.partCount);
    }
  }
  results_->showResult(note.title(), note.resultText(), steps, !summary.readmePath.empty(), offer);
  // Taller, as far as the screen has room, so that the page is read without scrolling.
  QTimer::singleShot(0, this, [this] { fitContent(); });
}

void MainWindow::fitContent() {
  layout()->activate();
  int height = std::max(this->height(), layout()->totalMinimumSize().height());
  if (results_->isVisible()) {
    height += results_->missingHeight();
  }
  if (const QScreen* screen = this->screen()) {
    const int frame = frameGeometry().height() - geometry().height();
    height = std::min(height, screen->availableGeometry().height() - frame);
  }
  if (height > this->height()) {
    resize(width(), height);
  }
}

void MainWindow::openInDesktop(const std::string& path) {
  const QString file = QString::fromStdString(path);
  if (!QDesktopServices::openUrl(QUrl::fromLocalFile(file))) {
    dialogs_->showError(Error(Errc::Io, "no program of the desktop could open " + path +
                                            ": open it from the file manager"),
                        this);
  }
}

void MainWindow::showProgress(double share) {
  splitting_->setProgress(share);
  if (!splitting_->isHidden()) {
    setWindowTitle(progressTitle(share));
  }
}

void MainWindow::showBusy() {
  splitting_->setBusy();
  if (!splitting_->isHidden()) {
    setWindowTitle(progressTitle(-1));
  }
}

void MainWindow::showStatus(std::int64_t parts, std::int64_t current, std::int64_t total) {
  if (closeWhenRunEnds_ || splitting_->isHidden()) {
    return;  // the view says that the run is stopping, or shows the controls after Cancel
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - runStart_).count();
  splitting_->showStatus(progressText(parts, current, total, seconds));
}

void MainWindow::toSplittingView() {
  results_->hide();
  splitting_->showRunning();
  // The focus goes to the view, also when a question had it (it comes back when the question's
  // window has gone): left to Qt, it lands on a link, which keeps Esc from the shortcut.
  splitting_->show();
  splitting_->setFocus();
  controls_->hide();
  setWindowTitle(progressTitle(0));
}

void MainWindow::toControlsView() {
  controls_->show();
  if (!splitting_->isHidden()) {
    controls_->focus(ControlsView::Field::Split);
  }
  splitting_->hide();
  setWindowTitle(QStringLiteral("Halvorix"));
}

void MainWindow::showHelp() {
  dialogs_->showInfoDialog(
      QStringLiteral("Halvorix Help"),
      QStringLiteral(
          "Halvorix splits a SQL dump into numbered part files that each stay below the maximum "
          "size, and that rebuild the dump's database when they are imported one after another, "
          "each on its own.\n\n"
          "1. Choose the dump (Ctrl+O, or type its path: ~ and pasted file:// links work).\n"
          "2. Check the target folder: a new folder beside the dump, named after it.\n"
          "3. Type the maximum size in megabytes, as the upload form states it, and tick "
          "Compress when the form takes .sql.gz files. The line under Split says about how many "
          "parts that makes.\n"
          "4. Press Split. The results page then says what to import, in which order, and "
          "what to do when a part fails; so does the folder's README.md.\n\n"
          "Keys: Alt+F, Alt+T and Alt+M go to the fields, Alt+S splits, Esc cancels a split, "
          "Ctrl+Q closes. \"man halvorix\" and \"man halvorix-split\" tell more."),
      QString(), this);
}

}  // namespace halvorix::gui
