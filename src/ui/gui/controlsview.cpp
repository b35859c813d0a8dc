/*
 * Builds the form for a split and turns what happens in its fields into signals and status lines.
 * The constructor creates the widgets, lays them out and connects them; after that the fields
 * themselves hold the state, and the getters and setters read and write them directly. Edits of
 * the dump, the size or the gzip choice run updateEstimate, which refreshes the size's problem and
 * the estimate together. Whether Split may be pressed is not decided here: the owner listens to
 * the signals and answers through allowSplit.
 */
#include "ui/gui/controlsview.h"

#include <QCheckBox>
#include <QCompleter>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>
#include <iterator>

#include "core/run/partsize.h"
#include "ui/gui/card.h"
#include "ui/gui/estimateline.h"
#include "ui/gui/importtoolchoice.h"
#include "ui/gui/numericalentry.h"
#include "ui/gui/pathtext.h"
#include "ui/gui/theme.h"

namespace halvorix::gui {

namespace {

// A path's entry that grows with the window, and its "Browse…" button, as wide as its text.
// `what` says what the button browses for, to screen readers and in its tooltip.
QHBoxLayout* pathRow(QLineEdit* entry, QPushButton* button, const QString& what, bool folders) {
  // A path longer than the field is read whole in its tooltip.
  QObject::connect(entry, &QLineEdit::textChanged, entry,
                   [entry](const QString& text) { entry->setToolTip(text); });
  // Paths complete as they are typed, from the file system; the target's from its folders.
  auto* model = new QFileSystemModel(entry);
  // The dump's field lists folders as well as files, because a path is completed one folder at a
  // time.
  model->setFilter(folders ? QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives
                           : QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Drives);
  // An empty root covers the whole file system instead of a single folder.
  model->setRootPath(QString());
  // The entry is the parent of the model and the completer, so both are deleted with it.
  entry->setCompleter(new QCompleter(model, entry));
  // A path pasted as a file:// URL, in quotes or with blanks around it, or begun with ~, is shown
  // as the file system knows it once the field is left.
  QObject::connect(entry, &QLineEdit::editingFinished, entry, [entry] {
    const QString path = typedPath(entry->text());
    // Text that typedPath turns into nothing is left as typed. A real change goes through setText,
    // which emits textChanged, so the tooltip, the path signals and the estimate follow the
    // corrected path.
    if (path != entry->text() && !path.isEmpty()) {
      entry->setText(path);
    }
  });
  const QString browse = QStringLiteral("Browse…");
  button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // The width is measured from the text in the button's own font, so it must be set again if the
  // font or the label changes.
  button->setFixedWidth(button->fontMetrics().horizontalAdvance(browse) + 4 * uiPadding);
  button->setAccessibleName(browse);
  button->setAccessibleDescription(what);
  button->setToolTip(browse + QLatin1Char(' ') + what);
  button->setAutoDefault(true);  // Enter presses it, like Space
  auto* row = new QHBoxLayout;
  row->addWidget(entry, 1);
  row->addWidget(button);
  return row;
}

}  // namespace

// The widgets start without a parent; adding them to the layout below makes this view their owner.
// Members are initialised in the order the class declares them, so keep this list in the same
// order.
ControlsView::ControlsView(QWidget* parent)
    : QWidget(parent),
      sqlFileEntry_(new QLineEdit),
      sqlFileButton_(new QPushButton(QStringLiteral("Browse…"))),
      targetEntry_(new QLineEdit),
      targetButton_(new QPushButton(QStringLiteral("Browse…"))),
      sizeCard_(new Card(themeIcon(ThemeIcon::Grid), QStringLiteral("Split File Size"),
                         QStringLiteral("The maximum size in MB of each part file."))),
      sizeEntry_(new NumericalEntry),
      compressBox_(new QCheckBox(QStringLiteral("&Compress parts (gzip)"))),
      importTool_(new ImportToolChoice),
      splitButton_(new QPushButton(QStringLiteral("&Split"))),
      disabledReason_(new QLabel),
      sizeProblem_(new QLabel),
      estimateLine_(new EstimateLine) {
  setObjectName(QStringLiteral("controlsUI"));
  sqlFileEntry_->setObjectName(QStringLiteral("entrySQLFile"));
  sqlFileButton_->setObjectName(QStringLiteral("buttonSQLFileSelector"));
  targetEntry_->setObjectName(QStringLiteral("entryTargetDirectory"));
  targetButton_->setObjectName(QStringLiteral("buttonTargetDirectorySelector"));
  sizeCard_->setObjectName(QStringLiteral("headlineMaximumFileSize"));
  sizeEntry_->setObjectName(QStringLiteral("entryMaximumFileSize"));
  compressBox_->setObjectName(QStringLiteral("checkCompressParts"));
  splitButton_->setObjectName(QStringLiteral("buttonSplit"));
  disabledReason_->setObjectName(QStringLiteral("labelSplitDisabled"));
  sizeProblem_->setObjectName(QStringLiteral("labelSizeProblem"));
  sizeProblem_->setWordWrap(true);
  sizeEntry_->setUnit(QStringLiteral("MB"));
  sizeEntry_->setToolTip(QStringLiteral("Megabytes of 1,048,576 bytes, such as 2 or 1.5 (Alt+M)"));

  auto* fileCard = new Card(themeIcon(ThemeIcon::File), QStringLiteral("SQL File"),
                            QStringLiteral("The SQL file to split."));
  fileCard->setObjectName(QStringLiteral("headlineSQLFile"));
  auto* targetCard = new Card(themeIcon(ThemeIcon::Folder), QStringLiteral("Target Directory"),
                              QStringLiteral("The folder for the part files."));
  targetCard->setObjectName(QStringLiteral("headlineTargetDirectory"));
  compressBox_->setToolTip(
      QStringLiteral("Write NAME_0.sql.gz, … and keep each below the maximum as compressed, for "
                     "an upload form that takes .sql.gz files"));
  // Split stays disabled, with no reason shown, until the owner first calls allowSplit.
  splitButton_->setEnabled(false);
  splitButton_->setAutoDefault(true);  // Enter on the focused button splits
  disabledReason_->setAlignment(Qt::AlignHCenter);
  // Always a line high, so that the window keeps its size when the reason comes and goes.
  disabledReason_->setMinimumHeight(disabledReason_->fontMetrics().height());

  // Built on this view, the layout hands it each widget added, including those in the rows that
  // pathRow returns.
  auto* controls = new QVBoxLayout(this);
  controls->setContentsMargins(0, 0, 0, 0);
  controls->addWidget(fileCard);
  controls->addLayout(
      pathRow(sqlFileEntry_, sqlFileButton_, QStringLiteral("for the SQL file to split"), false));
  controls->addWidget(targetCard);
  controls->addLayout(pathRow(targetEntry_, targetButton_,
                              QStringLiteral("for the folder of the part files"), true));
  controls->addWidget(sizeCard_);
  controls->addWidget(sizeEntry_);
  controls->addWidget(sizeProblem_);
  controls->addWidget(compressBox_);
  controls->addWidget(importTool_);
  controls->addWidget(splitButton_);
  controls->addWidget(disabledReason_);
  controls->addWidget(estimateLine_);

  // textChanged, unlike textEdited, also fires when a setter or a corrected path changes the
  // field, so the owner hears of those too. Slots run in the order they are connected, so
  // dumpPathEdited goes out before the estimate is refreshed.
  connect(sqlFileEntry_, &QLineEdit::textChanged, this, &ControlsView::dumpPathEdited);
  connect(targetEntry_, &QLineEdit::textChanged, this, &ControlsView::targetPathEdited);
  connect(sqlFileButton_, &QPushButton::clicked, this, &ControlsView::chooseDumpAsked);
  connect(targetButton_, &QPushButton::clicked, this, &ControlsView::chooseTargetAsked);
  connect(splitButton_, &QPushButton::clicked, this, &ControlsView::splitAsked);
  // These three inputs are what updateEstimate reads; the target folder plays no part in it, so
  // its field is not connected.
  connect(sqlFileEntry_, &QLineEdit::textChanged, this, [this] { updateEstimate(); });
  connect(sizeEntry_, &QLineEdit::textChanged, this, [this] { updateEstimate(); });
  connect(compressBox_, &QCheckBox::toggled, this, [this] { updateEstimate(); });
  // The message stays until updateEstimate next runs and replaces or clears it.
  sizeEntry_->setOnRefused([this](const QString& key) {
    sizeProblem_->setText(
        QStringLiteral("\"%1\" is not taken: the size is a number of megabytes, such as 2 or "
                       "1.5.")
            .arg(key));
  });
  // Keys that reach the fields while the view shows; Ctrl+O chooses the dump as Browse… does.
  const std::pair<QKeySequence, QWidget*> keys[] = {
      {QKeySequence(Qt::ALT | Qt::Key_F), sqlFileEntry_},
      {QKeySequence(Qt::ALT | Qt::Key_T), targetEntry_},
      {QKeySequence(Qt::ALT | Qt::Key_M), sizeEntry_}};
  // The field is the connection's context object, so the connection ends if the field is
  // destroyed.
  for (const auto& [key, field] : keys) {
    auto* shortcut = new QShortcut(key, this);
    connect(shortcut, &QShortcut::activated, field,
            [field] { field->setFocus(Qt::ShortcutFocusReason); });
  }
  auto* open = new QShortcut(QKeySequence::Open, this);
  connect(open, &QShortcut::activated, this, &ControlsView::chooseDumpAsked);
  // Enter in an entry presses Split, when Split can be pressed.
  for (QLineEdit* entry : {sqlFileEntry_, targetEntry_, static_cast<QLineEdit*>(sizeEntry_)}) {
    connect(entry, &QLineEdit::returnPressed, this, [this] {
      // click() checks that the button is enabled but not that it is visible, so without the
      // second test Enter could start a split from a hidden button.
      if (splitButton_->isEnabled() && splitButton_->isVisible()) splitButton_->click();
    });
  }
  // The first and last entries must match what firstInTabOrder and lastInTabOrder return. The
  // import tool takes part through its focusTarget, not as a whole.
  QWidget* const tabOrder[] = {sqlFileEntry_,
                               sqlFileButton_,
                               targetEntry_,
                               targetButton_,
                               sizeEntry_,
                               compressBox_,
                               importTool_->focusTarget(),
                               splitButton_};
  // Starts at 1 because each step links a control to the one before it: eight controls make seven
  // links.
  for (std::size_t i = 1; i < std::size(tabOrder); ++i) {
    setTabOrder(tabOrder[i - 1], tabOrder[i]);
  }
}

QString ControlsView::dumpPath() const { return sqlFileEntry_->text(); }

// Setting a different path emits dumpPathEdited and refreshes the estimate, just as typing does;
// setting the same text again emits nothing. A handler of that signal that calls back here
// therefore stops once the text settles.
void ControlsView::setDumpPath(const QString& path) { sqlFileEntry_->setText(path); }

QString ControlsView::targetPath() const { return targetEntry_->text(); }

// Reports through targetPathEdited when the text changes, but leaves the estimate alone.
void ControlsView::setTargetPath(const QString& path) { targetEntry_->setText(path); }

QString ControlsView::sizeText() const { return sizeEntry_->text(); }

// A changed text is checked by updateEstimate at once, so a size set by the program can show a
// problem too.
void ControlsView::setSizeText(const QString& megabytes) { sizeEntry_->setText(megabytes); }

bool ControlsView::compressParts() const { return compressBox_->isChecked(); }

// The estimate is refreshed only if the state really changes, since toggled is silent otherwise.
void ControlsView::setCompressParts(bool compress) { compressBox_->setChecked(compress); }

void ControlsView::allowSplit(const QString& why) {
  // One string drives both the button and the line below it, so a reason is never left showing
  // beside an enabled button.
  splitButton_->setEnabled(why.isEmpty());
  disabledReason_->setText(why);
}

// The button's own state is the only record of the decision, and Enter in a field relies on it as
// well.
bool ControlsView::splitAllowed() const { return splitButton_->isEnabled(); }

void ControlsView::focus(Field field) {
  switch (field) {
    case Field::Dump:
      sqlFileEntry_->setFocus();
      break;
    case Field::Target:
      targetEntry_->setFocus();
      break;
    case Field::Size:
      sizeEntry_->setFocus();
      break;
    case Field::Split:
      // A disabled button does not take the focus, so allow the split before asking for this
      // field.
      splitButton_->setFocus();
      break;
  }
}

float ControlsView::sizeCardWidth() const {
  // Takes the exact width, not the hint rounded up to whole pixels, so that a card lined up with
  // it does not drift by a fraction.
  return static_cast<float>(sizeCard_->exactMinimumSize().width());
}

QWidget* ControlsView::firstInTabOrder() const { return sqlFileEntry_; }

QWidget* ControlsView::lastInTabOrder() const { return splitButton_; }

void ControlsView::updateEstimate() {
  const QString size = sizeEntry_->text();
  const Result<run::PartSize> parsed = run::PartSize::fromMegabytes(size.toStdString());
  // Empty text is tested before the parse result, so a blank field gets a prompt instead of a
  // parser's error.
  if (size.isEmpty()) {
    sizeProblem_->setText(QStringLiteral("Type the maximum size of a part in megabytes."));
  } else if (!parsed) {
    QString why = QString::fromStdString(parsed.error().message());
    // Makes a sentence of the error: "too large" would show as "Too large."
    why[0] = why[0].toUpper();
    sizeProblem_->setText(why + QLatin1Char('.'));
  } else {
    sizeProblem_->clear();
  }
  estimateLine_->update(typedPath(sqlFileEntry_->text()), size, compressBox_->isChecked());
}

}  // namespace halvorix::gui
