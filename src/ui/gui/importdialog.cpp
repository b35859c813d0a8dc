/*
 * Shows a dialog that sends the part files of a split, found in one folder, to a web database
 * tool, on a form page and then a progress page. startImport turns the form into request_, and run
 * starts a worker thread that works from that request. The thread's reports pass through Reporter,
 * which queues them for the dialog's thread, where the list, the bar and the labels change.
 * importEnded is the last of a run's queued calls: it joins the thread and offers the buttons that
 * fit the outcome, and these call run again. cancel_ and abortUpload_ carry the user's wish to
 * stop the other way, from the dialog to the thread.
 */
#include "ui/gui/importdialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <chrono>
#include <functional>

#include "core/import/httpsession.h"
#include "ui/gui/keyring.h"
#include "ui/gui/progresstext.h"

namespace halvorix::gui {

namespace {

using PartMark = ImportDialog::PartMark;
// The part's file name, in its item's data.
constexpr int nameRole = Qt::UserRole + 1;

// The switch has no default, so that a compiler that checks enum switches can point out a mark
// added without a symbol. The return after it serves a value outside the enumerators. Waiting
// gives blanks, so that the row still has something in the symbol's place.
QString markSymbol(PartMark mark) {
  switch (mark) {
    case PartMark::Waiting:
      return QStringLiteral("  ");
    case PartMark::Sending:
      return QStringLiteral("→");
    case PartMark::Imported:
      return QStringLiteral("✓");
    case PartMark::Refused:
      return QStringLiteral("✗");
    case PartMark::MaybePartial:
      return QStringLiteral("?");
  }
  return {};
}

// The reports' redraws of the bar and the line under it: at most this often.
constexpr std::chrono::milliseconds progressInterval{100};

}  // namespace

// Takes the import's reports on its thread and posts them to the dialog's: no widget is touched
// here.
class ImportDialog::Reporter final : public import::ImportReports {
 public:
  explicit Reporter(ImportDialog& dialog) : dialog_(dialog) {}

  // Here first is the row of the first part this run sends; importStarted shows the rows before it
  // as imported.
  void started(import::ToolKind tool, const import::PartSet&, std::int64_t first) override {
    post([this, tool, first] { dialog_.importStarted(tool, first); });
  }
  // The index is kept as well as posted, because partImported is handed the part without its
  // index.
  void partStarted(const import::SetPart&, std::int64_t index, std::int64_t) override {
    index_ = index;
    post([this, index] { dialog_.partStarted(index); });
  }
  // Decides on the import's thread whether a report is worth posting, so that frequent reports do
  // not fill the dialog's event queue. With reports 30 ms apart and no part finished, one shown at
  // 0 ms is followed by the one at 120 ms; those at 30, 60 and 90 ms are dropped.
  void progress(const import::ImportProgress& progress) override {
    const auto now = std::chrono::steady_clock::now();
    // A part done is always shown, so that the count agrees with the ticks.
    const bool partDone = progress.partsDone() != partsShown_;
    if (!partDone && now - posted_ < progressInterval) return;
    posted_ = now;
    partsShown_ = progress.partsDone();
    post([this, progress] { dialog_.showProgress(progress); });
  }
  void partImported(const import::SetPart& part, const std::string& message) override {
    (void)part;
    // Copied into the lambda by value: index_ belongs to the import's thread and may already name
    // the next part when the dialog gets round to this call.
    const std::int64_t index = index_;
    post([this, index, text = QString::fromStdString(message)] {
      dialog_.partImported(index, text);
    });
  }
  // Not one of the overridden reports: the worker calls it itself after runImport has returned.
  // Queued calls run in the order they were posted, so importEnded finds all earlier reports of
  // the run already shown.
  void ended(const import::ImportOutcome& outcome) {
    post([this, outcome] { dialog_.importEnded(outcome); });
  }

 private:
  // The queued connection makes the call run from the event loop of the dialog's thread, whichever
  // thread posts it. Calls still waiting when the dialog is destroyed are discarded with it by Qt.
  void post(std::function<void()> show) {
    QMetaObject::invokeMethod(&dialog_, std::move(show), Qt::QueuedConnection);
  }

  ImportDialog& dialog_;
  // On the import's thread: when progress was last posted, with how many parts done.
  std::chrono::steady_clock::time_point posted_{};
  // Starts at -1, which no count of finished parts equals, so the first report is shown whatever
  // the time.
  std::int64_t partsShown_ = -1;
  std::int64_t index_ = 0;  // on the import's thread: the part being sent
};

// Reads the part set once, before the pages are built, since both of them show it. The last
// session's choices can be filled in only after buildForm has created the entries.
ImportDialog::ImportDialog(const QString& folder, Keyring& keyring, QWidget* parent)
    : QDialog(parent),
      keyring_(keyring),
      folder_(folder),
      set_(import::readPartSet(folder.toStdString())) {
  setObjectName(QStringLiteral("importDialog"));
  setWindowTitle(QStringLiteral("Import the Parts — Halvorix"));
  pages_ = new QStackedWidget(this);
  pages_->addWidget(buildForm());
  pages_->addWidget(buildProgress());
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pages_);
  resize(620, 520);

  const ImportChoices last = settings_.lastChoices();
  address_->setText(last.address);
  // findData gives -1 for a tool that is not in the list; max turns that into row 0, which
  // recognises the tool from its login page.
  tool_->setCurrentIndex(std::max(0, tool_->findData(last.tool)));
  user_->setText(last.user);
  database_->setText(last.database);
  pin_->setText(last.pin);
  remember_->setChecked(last.rememberPassword);
  if (last.rememberPassword && !last.address.isEmpty() && !last.user.isEmpty()) {
    // Passes false for start: opening the dialog may fetch the password from the keyring, but
    // sending waits for the user.
    resume(last, false);
  }
  // Needed even though the entries call updateForm when they change: setting an empty entry to
  // empty text emits no signal, and the network line and the Import button would then keep their
  // initial state.
  updateForm();
}

// The worker uses request_, reporter_ and both flags of this object, so it has to end before they
// are destroyed; destroying a std::thread that is still joinable would also terminate the program.
// Setting both flags first asks for the quickest end, but the join still waits until runImport
// returns.
ImportDialog::~ImportDialog() {
  cancel_ = true;
  abortUpload_ = true;
  joinWorker();
}

QWidget* ImportDialog::buildForm() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  auto* set = new QLabel;
  set->setObjectName(QStringLiteral("labelImportSet"));
  set->setWordWrap(true);
  // If the folder could not be read as a part set, the error takes the place of the summary. The
  // dialog still opens, with Import disabled by updateForm.
  if (set_) {
    set->setText(
        QStringLiteral("%1 parts of %2, %3 MB, in %4")
            .arg(set_->parts.size())
            .arg(QString::fromStdString(set_->name), megabytes(set_->totalBytes()), folder_));
  } else {
    set->setText(QString::fromStdString(set_.error().message()));
  }
  layout->addWidget(set);

  auto* form = new QFormLayout;
  address_ = new QLineEdit;
  address_->setObjectName(QStringLiteral("entryImportAddress"));
  address_->setPlaceholderText(QStringLiteral("https://example.com/phpmyadmin/"));
  tool_ = new QComboBox;
  tool_->setObjectName(QStringLiteral("comboImportTool"));
  // The item's data is what choices stores and startImport compares, so the visible names can
  // change freely. The empty data here matches neither tool, which leaves request_.tool unset.
  tool_->addItem(QStringLiteral("Recognised from its login page"), QString());
  tool_->addItem(QStringLiteral("phpMyAdmin"), QStringLiteral("phpmyadmin"));
  tool_->addItem(QStringLiteral("Adminer"), QStringLiteral("adminer"));
  user_ = new QLineEdit;
  user_->setObjectName(QStringLiteral("entryImportUser"));
  password_ = new QLineEdit;
  password_->setObjectName(QStringLiteral("entryImportPassword"));
  password_->setEchoMode(QLineEdit::Password);
  database_ = new QLineEdit;
  database_->setObjectName(QStringLiteral("entryImportDatabase"));
  database_->setPlaceholderText(QStringLiteral("none: the parts select their own"));
  pin_ = new QLineEdit;
  pin_->setObjectName(QStringLiteral("entryImportPin"));
  pin_->setPlaceholderText(QStringLiteral("only for a certificate no authority signed"));
  pin_->setToolTip(
      QStringLiteral("The SHA-256 fingerprint of the server's own certificate, as its host shows "
                     "it: the import then takes that certificate and no other"));
  remember_ = new QCheckBox(QStringLiteral("&Remember the password in the desktop's keyring"));
  remember_->setObjectName(QStringLiteral("checkRememberPassword"));
  form->addRow(QStringLiteral("&Address of the tool:"), address_);
  form->addRow(QStringLiteral("&Tool:"), tool_);
  form->addRow(QStringLiteral("&User:"), user_);
  form->addRow(QStringLiteral("&Password:"), password_);
  form->addRow(QStringLiteral("&Database:"), database_);
  form->addRow(QStringLiteral("Certificate &fingerprint:"), pin_);
  form->addRow(QString(), remember_);
  layout->addLayout(form);

  network_ = new QLabel;
  network_->setObjectName(QStringLiteral("labelImportNetwork"));
  network_->setWordWrap(true);
  layout->addWidget(network_);
  formMessage_ = new QLabel;
  formMessage_->setObjectName(QStringLiteral("labelImportFormMessage"));
  formMessage_->setWordWrap(true);
  formMessage_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(formMessage_);
  layout->addStretch(1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"));
  cancel->setObjectName(QStringLiteral("buttonImportCancel"));
  importButton_ = new QPushButton(QStringLiteral("&Import"));
  importButton_->setObjectName(QStringLiteral("buttonImportStart"));
  importButton_->setDefault(true);
  buttons->addWidget(cancel);
  buttons->addWidget(importButton_);
  layout->addLayout(buttons);

  connect(cancel, &QPushButton::clicked, this, &ImportDialog::reject);
  connect(importButton_, &QPushButton::clicked, this, &ImportDialog::startImport);
  // Connected last, because updateForm uses network_ and importButton_. These three entries are
  // the ones whose text decides whether Import is enabled; the address also decides the network
  // line.
  for (QLineEdit* entry : {address_, user_, password_}) {
    connect(entry, &QLineEdit::textChanged, this, &ImportDialog::updateForm);
  }
  return page;
}

QWidget* ImportDialog::buildProgress() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  heading_ = new QLabel;
  heading_->setObjectName(QStringLiteral("labelImportHeading"));
  heading_->setWordWrap(true);
  layout->addWidget(heading_);
  parts_ = new QListWidget;
  parts_->setObjectName(QStringLiteral("listImportParts"));
  // A tool's message can be long: the list shows its start, the tooltip all of it.
  parts_->setTextElideMode(Qt::ElideRight);
  parts_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  if (set_) {
    // One row for each part, in the set's order: the row number is the index that the reports and
    // markPart use.
    for (const import::SetPart& part : set_->parts) {
      auto* item = new QListWidgetItem(parts_);
      item->setData(nameRole, QString::fromStdString(part.fileName));
      item->setText(markSymbol(PartMark::Waiting) + QStringLiteral("  ") +
                    QString::fromStdString(part.fileName));
      item->setData(markRole, static_cast<int>(PartMark::Waiting));
    }
  }
  layout->addWidget(parts_, 1);
  bar_ = new QProgressBar;
  bar_->setObjectName(QStringLiteral("progressImport"));
  // The bar counts thousandths of the bytes to send, not bytes, which could exceed the int range
  // of a progress bar.
  bar_->setRange(0, 1000);
  bar_->setTextVisible(false);
  layout->addWidget(bar_);
  status_ = new QLabel;
  status_->setObjectName(QStringLiteral("labelImportStatus"));
  layout->addWidget(status_);
  message_ = new QLabel;
  message_->setObjectName(QStringLiteral("labelImportMessage"));
  message_->setWordWrap(true);
  message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(message_);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  stopButton_ = new QPushButton(QStringLiteral("&Stop"));
  stopButton_->setObjectName(QStringLiteral("buttonImportStop"));
  resumeButton_ = new QPushButton(QStringLiteral("&Resume"));
  resumeButton_->setObjectName(QStringLiteral("buttonImportResume"));
  sendAgainButton_ = new QPushButton(QStringLiteral("Send It &Again"));
  sendAgainButton_->setObjectName(QStringLiteral("buttonImportSendAgain"));
  skipButton_ = new QPushButton(QStringLiteral("&Go On After It"));
  skipButton_->setObjectName(QStringLiteral("buttonImportSkip"));
  closeButton_ = new QPushButton(QStringLiteral("&Close"));
  closeButton_->setObjectName(QStringLiteral("buttonImportClose"));
  for (QPushButton* button :
       {stopButton_, resumeButton_, sendAgainButton_, skipButton_, closeButton_}) {
    buttons->addWidget(button);
  }
  layout->addLayout(buttons);
  connect(stopButton_, &QPushButton::clicked, this, &ImportDialog::stop);
  // Without a starting part, runImport itself settles where to go on.
  connect(resumeButton_, &QPushButton::clicked, this, [this] { run(std::nullopt); });
  // uncertainPart_ is a part's number, not its row. If part 7 got no answer, this button starts
  // from 7 and the next one from 8. run takes the value as a copy, so resetting uncertainPart_
  // there does not disturb it.
  connect(sendAgainButton_, &QPushButton::clicked, this, [this] { run(uncertainPart_); });
  connect(skipButton_, &QPushButton::clicked, this, [this] { run(uncertainPart_ + 1); });
  connect(closeButton_, &QPushButton::clicked, this, &ImportDialog::reject);
  return page;
}

// Keeps the network line and the Import button in step with the form. An address without a scheme,
// such as example.com/tool/, parses as a path with no host and gets the general sentence, yet
// still counts as filled in for the button; checkConnection judges it when Import is pressed.
void ImportDialog::updateForm() {
  const QUrl url(address_->text().trimmed());
  const QString host = url.host();
  if (host.isEmpty()) {
    network_->setText(
        QStringLiteral("The import talks to the address you give, and only to it. The split "
                       "itself never uses the network."));
  } else {
    // The host is escaped because a QLabel may take its text for rich text, and the host comes
    // from what was typed.
    QString text = QStringLiteral(
                       "The import talks to %1 only: it sends the parts and your password there "
                       "and nowhere else. The split itself never uses the network.")
                       .arg(host.toHtmlEscaped());
    // A loopback address is exempt from the warning, since what is sent there does not leave the
    // machine.
    if (url.scheme() == QStringLiteral("http") &&
        !import::isLoopback(address_->text().trimmed().toStdString())) {
      text += QStringLiteral(
          " This address is http://, not https://: the password would go in the clear, and the "
          "import refuses it; give the tool's https:// address.");
    }
    network_->setText(text);
  }
  // The address is trimmed before the test, so blanks alone do not count. User and password are
  // taken exactly as typed, because a space may belong to them.
  importButton_->setEnabled(static_cast<bool>(set_) && !address_->text().trimmed().isEmpty() &&
                            !user_->text().isEmpty() && !password_->text().isEmpty());
}

// The values are matched to the fields of ImportChoices by position, so a change of order there
// has to be made here too. The password is not among them; it is kept by the keyring, if at all.
ImportChoices ImportDialog::choices() const {
  return {folder_,
          set_ ? QString::fromStdString(set_->name) : QString(),
          address_->text().trimmed(),
          tool_->currentData().toString(),
          user_->text(),
          database_->text().trimmed(),
          remember_->isChecked(),
          pin_->text().trimmed()};
}

// Fills the form from earlier choices and, if start is set, begins the import when nothing is
// missing. Without a password the focus goes to its entry instead, and the user starts the import.
void ImportDialog::resume(const ImportChoices& choices, bool start) {
  address_->setText(choices.address);
  tool_->setCurrentIndex(std::max(0, tool_->findData(choices.tool)));
  user_->setText(choices.user);
  database_->setText(choices.database);
  pin_->setText(choices.pin);
  remember_->setChecked(choices.rememberPassword);
  if (choices.rememberPassword) {
    // Looked up under the address without credentials and the user, the same pair that
    // importStarted stores it under; changing one side alone would leave stored passwords unfound.
    const auto kept =
        keyring_.password(import::HttpSession::withoutCredentials(choices.address.toStdString()),
                          choices.user.toStdString());
    // There are three results: an error, shown on the form; no stored password, which says
    // nothing; and a password, which goes into its entry. The double dereference below unwraps
    // first the result and then the optional.
    if (!kept) {
      formMessage_->setText(QString::fromStdString(kept.error().message()));
    } else if (*kept) {
      password_->setText(QString::fromStdString(**kept));
    }
  }
  updateForm();
  if (password_->text().isEmpty()) {
    password_->setFocus();
  } else if (start && importButton_->isEnabled()) {
    startImport();
  }
}

// Builds the request for a new import, checks its connection and hands over to run. Resume and the
// other buttons of the progress page call run directly and so reuse this request.
void ImportDialog::startImport() {
  if (running() || !set_) return;
  const ImportChoices chosen = choices();
  // Starts from an empty request, so that a tool or starting part from an earlier attempt does not
  // carry over.
  request_ = {};
  request_.folder = folder_.toStdString();
  request_.setName = set_->name;
  request_.connection.url = chosen.address.toStdString();
  request_.connection.pin = chosen.pin.toStdString();
  if (chosen.tool == QStringLiteral("phpmyadmin")) request_.tool = import::ToolKind::PhpMyAdmin;
  if (chosen.tool == QStringLiteral("adminer")) request_.tool = import::ToolKind::Adminer;
  request_.login.user = chosen.user.toStdString();
  request_.login.database = chosen.database.toStdString();
  // Checked while the form is still showing, so that the message appears beside the entries to
  // correct. On failure settings_ is not told of an import and no thread is started.
  if (const MaybeError bad = import::checkConnection(request_.connection)) {
    formMessage_->setText(QString::fromStdString(bad->message()));
    return;
  }
  settings_.started(chosen);
  formMessage_->clear();
  run(std::nullopt);
}

// Starts one run, from the given part number or, with nullopt, from where runImport decides. All
// state of the previous run is reset before the thread exists, because from then on the thread
// shares request_ and the flags.
void ImportDialog::run(std::optional<std::int64_t> from) {
  if (running()) return;
  // Assigning to worker_ while it still held a joinable thread would terminate the program.
  joinWorker();
  request_.from = from;
  // From the form each time: the request's copy is wiped when a run ends.
  request_.login.password = password_->text().toStdString();
  cancel_ = false;
  abortUpload_ = false;
  ended_ = false;
  // Stays at -1 until a part is started; importEnded takes that to mean that nothing was sent.
  current_ = -1;
  uncertainPart_ = -1;
  message_->clear();
  heading_->setText(QStringLiteral("Logging in at %1…")
                        .arg(QString::fromStdString(
                            import::HttpSession::withoutCredentials(request_.connection.url))));
  status_->clear();
  stopButton_->setText(QStringLiteral("&Stop"));
  stopButton_->setEnabled(true);
  stopButton_->show();
  for (QPushButton* button : {resumeButton_, sendAgainButton_, skipButton_}) button->hide();
  closeButton_->setEnabled(false);
  pages_->setCurrentIndex(1);
  // A new reporter for each run begins with fresh throttling state, so the first progress of a
  // resumed run is shown too. The old one can go because its thread has been joined.
  reporter_ = std::make_unique<Reporter>(*this);
  worker_ = std::thread([this] {
    const import::ImportOutcome outcome =
        import::runImport(request_, *reporter_, cancel_, abortUpload_);
    reporter_->ended(outcome);
  });
}

// Works in two steps. The first call sets cancel_, which lets the part being sent finish, and
// relabels the button; the second sets abortUpload_ to break off the upload. exchange returns the
// flag's earlier value, which tells the two apart.
void ImportDialog::stop() {
  if (!running()) return;
  if (!cancel_.exchange(true)) {
    stopButton_->setText(QStringLiteral("Stop the &Upload Now"));
    status_->setText(QStringLiteral("Stopping after the part being sent…"));
    return;
  }
  abortUpload_ = true;
  stopButton_->setEnabled(false);
}

// Blocks the calling thread until the worker ends. The check allows repeated calls, and calls
// before the first run, as joining a thread that is not joinable would throw.
void ImportDialog::joinWorker() {
  if (worker_.joinable()) worker_.join();
}

// The text is rebuilt from the file name in the item's data rather than from the text on show, so
// a new mark replaces the old symbol and note instead of adding to them. An empty note also clears
// the tooltip.
void ImportDialog::markPart(std::int64_t index, PartMark mark, const QString& note) {
  QListWidgetItem* item = parts_->item(static_cast<int>(index));
  // Rows outside the list, including -1 for no current part, are ignored.
  if (item == nullptr) return;
  QString text = markSymbol(mark) + QStringLiteral("  ") + item->data(nameRole).toString();
  if (!note.isEmpty()) text += QStringLiteral(" — ") + note;
  item->setText(text);
  item->setToolTip(note);
  item->setData(markRole, static_cast<int>(mark));
  // Only marks that want attention scroll the list; marking many rows as waiting or imported
  // leaves the view where it is.
  if (mark == PartMark::Sending || mark == PartMark::Refused || mark == PartMark::MaybePartial) {
    parts_->scrollToItem(item);
  }
}

void ImportDialog::importStarted(import::ToolKind tool, std::int64_t first) {
  const std::string address = import::HttpSession::withoutCredentials(request_.connection.url);
  heading_->setText(QStringLiteral("Importing %1 through %2 at %3")
                        .arg(QString::fromStdString(set_->name),
                             QString::fromLatin1(import::toolName(tool)),
                             QString::fromStdString(address)));
  // The login worked: the password goes into the keyring now, if the user asked for it.
  const MaybeError kept =
      remember_->isChecked() ? keyring_.store(address, request_.login.user, request_.login.password)
                             : keyring_.forget(address, request_.login.user);
  // A value in kept is the keyring's error. It is shown, but the import goes on without the
  // password being stored or removed.
  if (kept) message_->setText(QString::fromStdString(kept->message()));
  // What an earlier run imported; a part marked before this run is to be sent again.
  for (std::int64_t i = 0; i < parts_->count(); ++i) {
    // With five parts and first at 3, rows 0 to 2 are ticked and rows 3 and 4 are waiting.
    markPart(i, i < first ? PartMark::Imported : PartMark::Waiting);
  }
}

void ImportDialog::partStarted(std::int64_t index) {
  current_ = index;
  markPart(index, PartMark::Sending);
}

void ImportDialog::showProgress(const import::ImportProgress& progress) {
  // With no bytes to send the share is 1, a full bar, instead of a division by zero. With 3 MB
  // sent of 8 MB it is 0.375, and the bar stands at 375 of 1000.
  const double share = progress.bytesToSend() > 0 ? static_cast<double>(progress.bytesSent()) /
                                                        static_cast<double>(progress.bytesToSend())
                                                  : 1.0;
  bar_->setValue(static_cast<int>(share * 1000));
  if (cancel_) return;  // the line says that the import is stopping
  status_->setText(importProgressText(progress.partsDone(), progress.partsToSend(),
                                      progress.bytesSent(), progress.bytesToSend(),
                                      progress.secondsLeft(std::chrono::steady_clock::now())));
}

void ImportDialog::partImported(std::int64_t index, const QString& message) {
  markPart(index, PartMark::Imported, message);
}

// Runs on the dialog's thread as the last call of a run. It brings the dialog back to rest and
// picks the buttons by how the run ended: Resume where going on is clear, and the choice between
// sending again and skipping where one part's state is unknown.
void ImportDialog::importEnded(const import::ImportOutcome& outcome) {
  ended_ = true;
  // The worker posts the outcome as its last act, so this wait is short. It comes before the wipe
  // below because the thread works from the same request_.
  joinWorker();
  // The password stays in the form, for Resume; the request's copy goes.
  std::fill(request_.login.password.begin(), request_.login.password.end(), '\0');
  request_.login.password.clear();
  stopButton_->hide();
  closeButton_->setEnabled(true);
  const QString text = QString::fromStdString(outcome.message);
  switch (outcome.end) {
    case import::ImportEnd::Done:
      settings_.finished();
      bar_->setValue(1000);
      for (std::int64_t i = 0; i < parts_->count(); ++i) {
        // Rows already ticked are skipped, since marking them again without a note would erase the
        // tool's message and its tooltip.
        if (static_cast<PartMark>(parts_->item(static_cast<int>(i))->data(markRole).toInt()) !=
            PartMark::Imported) {
          markPart(i, PartMark::Imported);
        }
      }
      heading_->setText(
          outcome.imported == 0
              ? QStringLiteral("Every part of %1 was imported by an earlier run: nothing to send.")
                    .arg(QString::fromStdString(set_->name))
              : QStringLiteral("All done: %1 parts imported.").arg(outcome.imported));
      status_->clear();
      closeButton_->setDefault(true);
      closeButton_->setFocus();
      break;
    case import::ImportEnd::Failed:
      // current_ tells a failure before the first part from one during the upload: only the latter
      // leaves progress worth resuming.
      if (current_ < 0) {
        // Nothing was sent (the login, the address, the limit): back to the form to change it.
        formMessage_->setText(text);
        pages_->setCurrentIndex(0);
        break;
      }
      message_->setText(text);
      resumeButton_->show();
      break;
    case import::ImportEnd::Canceled:
      status_->setText(QStringLiteral("Stopped."));
      message_->setText(text);
      resumeButton_->show();
      break;
    case import::ImportEnd::PartRefused:
      markPart(current_, PartMark::Refused);
      message_->setText(text);
      resumeButton_->show();
      break;
    case import::ImportEnd::MaybePartial: {
      uncertainPart_ = outcome.part;
      std::int64_t index = current_;
      // outcome.part is a part number, while the list needs a row: in a set numbered from 1, part
      // 4 is in row 3. If no part has that number, the row last being sent is used.
      for (std::int64_t i = 0; i < static_cast<std::int64_t>(set_->parts.size()); ++i) {
        if (set_->parts[static_cast<std::size_t>(i)].number == outcome.part) index = i;
      }
      markPart(index, PartMark::MaybePartial);
      const QString name = parts_->item(static_cast<int>(index))->data(nameRole).toString();
      message_->setText(
          QStringLiteral("The upload of %1 got no answer: it may be partly imported. Check in the "
                         "database whether its statements took effect (its last table's rows), "
                         "then send it again, or go on after it.")
              .arg(name));
      sendAgainButton_->show();
      skipButton_->show();
      break;
    }
  }
  // Reset only after the cases above, which still need the row of the part last sent.
  current_ = -1;
  // Closes whatever the outcome was, since the user had already asked for it. accept is used
  // because reject is overridden here to deal with a running import.
  if (closeWhenEnded_) accept();
}

void ImportDialog::closeEvent(QCloseEvent* event) {
  if (running()) {
    // The window has to stay until the run has ended, so the event is refused and the request goes
    // through reject, which stops the import first.
    event->ignore();
    reject();
    return;
  }
  QDialog::closeEvent(event);
}

// Cancel, Close, Escape and the window's close button all arrive here. Because it goes through
// stop, closing counts as a press of Stop: after one press of that button, closing breaks off the
// upload at once.
void ImportDialog::reject() {
  if (!running()) {
    QDialog::reject();
    return;
  }
  // Closing during an import stops it between parts, or at once when asked again; the dialog
  // closes when the run has ended.
  closeWhenEnded_ = true;
  stop();
}

}  // namespace halvorix::gui
