#include "ui/gui/controlsview.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <iterator>

#include "ui/gui/card.h"
#include "ui/gui/numericalentry.h"
#include "ui/gui/theme.h"

namespace halvorix::gui {

namespace {

// A path's entry that grows with the window, and its "Browse…" button, as wide as its text.
// `what` says what the button browses for, to screen readers and in its tooltip.
QHBoxLayout* pathRow(QLineEdit* entry, QPushButton* button, const QString& what) {
  // A path longer than the field is read whole in its tooltip.
  QObject::connect(entry, &QLineEdit::textChanged, entry,
                   [entry](const QString& text) { entry->setToolTip(text); });
  const QString browse = QStringLiteral("Browse…");
  button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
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

ControlsView::ControlsView(QWidget* parent)
    : QWidget(parent),
      sqlFileEntry_(new QLineEdit),
      sqlFileButton_(new QPushButton(QStringLiteral("Browse…"))),
      targetEntry_(new QLineEdit),
      targetButton_(new QPushButton(QStringLiteral("Browse…"))),
      sizeCard_(new Card(themeIcon(ThemeIcon::Grid), QStringLiteral("Split File Size"),
                         QStringLiteral("The maximum size in MB of each part file."))),
      sizeEntry_(new NumericalEntry),
      compressBox_(new QCheckBox(QStringLiteral("Compress parts (gzip)"))),
      splitButton_(new QPushButton(QStringLiteral("Split"))),
      disabledReason_(new QLabel) {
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

  auto* fileCard = new Card(themeIcon(ThemeIcon::File), QStringLiteral("SQL File"),
                            QStringLiteral("The SQL file to split."));
  fileCard->setObjectName(QStringLiteral("headlineSQLFile"));
  auto* targetCard = new Card(themeIcon(ThemeIcon::Folder), QStringLiteral("Target Directory"),
                              QStringLiteral("The folder for the part files."));
  targetCard->setObjectName(QStringLiteral("headlineTargetDirectory"));
  compressBox_->setToolTip(
      QStringLiteral("Write NAME_0.sql.gz, … and keep each below the maximum as compressed, for "
                     "an upload form that takes .sql.gz files"));
  splitButton_->setEnabled(false);
  splitButton_->setAutoDefault(true);  // Enter on the focused button splits
  disabledReason_->setAlignment(Qt::AlignHCenter);
  // Always a line high, so that the window keeps its size when the reason comes and goes.
  disabledReason_->setMinimumHeight(disabledReason_->fontMetrics().height());

  auto* controls = new QVBoxLayout(this);
  controls->setContentsMargins(0, 0, 0, 0);
  controls->addWidget(fileCard);
  controls->addLayout(
      pathRow(sqlFileEntry_, sqlFileButton_, QStringLiteral("for the SQL file to split")));
  controls->addWidget(targetCard);
  controls->addLayout(
      pathRow(targetEntry_, targetButton_, QStringLiteral("for the folder of the part files")));
  controls->addWidget(sizeCard_);
  controls->addWidget(sizeEntry_);
  controls->addWidget(compressBox_);
  controls->addWidget(splitButton_);
  controls->addWidget(disabledReason_);

  connect(sqlFileEntry_, &QLineEdit::textChanged, this, &ControlsView::dumpPathEdited);
  connect(targetEntry_, &QLineEdit::textChanged, this, &ControlsView::targetPathEdited);
  connect(sqlFileButton_, &QPushButton::clicked, this, &ControlsView::chooseDumpAsked);
  connect(targetButton_, &QPushButton::clicked, this, &ControlsView::chooseTargetAsked);
  connect(splitButton_, &QPushButton::clicked, this, &ControlsView::splitAsked);
  // Enter in an entry presses Split, when Split can be pressed.
  for (QLineEdit* entry : {sqlFileEntry_, targetEntry_, static_cast<QLineEdit*>(sizeEntry_)}) {
    connect(entry, &QLineEdit::returnPressed, this, [this] {
      if (splitButton_->isEnabled() && splitButton_->isVisible()) splitButton_->click();
    });
  }
  QWidget* const tabOrder[] = {sqlFileEntry_, sqlFileButton_, targetEntry_, targetButton_,
                               sizeEntry_,    compressBox_,   splitButton_};
  for (std::size_t i = 1; i < std::size(tabOrder); ++i) {
    setTabOrder(tabOrder[i - 1], tabOrder[i]);
  }
}

QString ControlsView::dumpPath() const { return sqlFileEntry_->text(); }

void ControlsView::setDumpPath(const QString& path) { sqlFileEntry_->setText(path); }

QString ControlsView::targetPath() const { return targetEntry_->text(); }

void ControlsView::setTargetPath(const QString& path) { targetEntry_->setText(path); }

QString ControlsView::sizeText() const { return sizeEntry_->text(); }

void ControlsView::setSizeText(const QString& megabytes) { sizeEntry_->setText(megabytes); }

bool ControlsView::compressParts() const { return compressBox_->isChecked(); }

void ControlsView::setCompressParts(bool compress) { compressBox_->setChecked(compress); }

void ControlsView::allowSplit(const QString& why) {
  splitButton_->setEnabled(why.isEmpty());
  disabledReason_->setText(why);
}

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
      splitButton_->setFocus();
      break;
  }
}

float ControlsView::sizeCardWidth() const {
  return static_cast<float>(sizeCard_->exactMinimumSize().width());
}

QWidget* ControlsView::firstInTabOrder() const { return sqlFileEntry_; }

QWidget* ControlsView::lastInTabOrder() const { return splitButton_; }

}  // namespace halvorix::gui
