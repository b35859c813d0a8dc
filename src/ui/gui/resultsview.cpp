/*
 * Lays out the page for a finished split and refills it for each result. The constructor builds
 * the widgets once; showResult then only changes texts and visibility and brings the view up. The
 * two text labels sit in a scroll area that takes the spare height, with the title above and the
 * buttons below it. Clicks are passed on as signals, so the view itself opens no file and starts
 * no run. missingHeight measures the labels at the current width, so it depends on the texts set
 * and on the layout done before the call.
 */
#include "ui/gui/resultsview.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

namespace halvorix::gui {

// The widgets start without a parent; the layouts and the scroll area below make them descendants
// of this view, which then deletes them.
ResultsView::ResultsView(QWidget* parent)
    : QWidget(parent),
      title_(new QLabel),
      text_(new QLabel),
      steps_(new QLabel),
      scroll_(new QScrollArea),
      openFolder_(new QPushButton(QStringLiteral("Open &Folder"))),
      openReadme_(new QPushButton(QStringLiteral("Open &Readme"))),
      splitCompressed_(new QPushButton(QStringLiteral("Split Again Co&mpressed"))),
      import_(new QPushButton(QStringLiteral("Im&port…"))) {
  setObjectName(QStringLiteral("resultsUI"));
  title_->setObjectName(QStringLiteral("labelResultsTitle"));
  text_->setObjectName(QStringLiteral("labelResults"));
  steps_->setObjectName(QStringLiteral("labelNextSteps"));
  openFolder_->setObjectName(QStringLiteral("buttonResultsOpenFolder"));
  openReadme_->setObjectName(QStringLiteral("buttonOpenReadme"));
  splitCompressed_->setObjectName(QStringLiteral("buttonSplitCompressed"));
  import_->setObjectName(QStringLiteral("buttonResultsImport"));
  import_->setToolTip(
      QStringLiteral("Import the parts through phpMyAdmin's or Adminer's import page: the only "
                     "step that uses the network, and only the address you give"));
  QFont bold = title_->font();
  bold.setBold(true);
  // A font set in pixels reports a point size of -1, so its pixel size is scaled instead. Both
  // ways grow by a fifth: 10 points become 12, 15 pixels become 18.
  if (bold.pointSizeF() > 0) {
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
  } else {
    bold.setPixelSize(bold.pixelSize() * 6 / 5);
  }
  title_->setFont(bold);
  for (QLabel* label : {text_, steps_}) {
    label->setWordWrap(true);
    // A "<" in a path or warning is shown as typed and not taken for markup.
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  }
  auto* texts = new QWidget;
  auto* textsLayout = new QVBoxLayout(texts);
  textsLayout->setContentsMargins(0, 0, 0, 0);
  textsLayout->addWidget(text_);
  textsLayout->addWidget(steps_);
  // Keeps the texts at the top when the area is taller than they are.
  textsLayout->addStretch(1);
  scroll_->setWidget(texts);
  // The texts follow the width of the viewport, so long lines wrap; with the horizontal bar off,
  // they could not be reached otherwise.
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Keeps about six lines in sight however low the window gets.
  scroll_->setMinimumHeight(6 * fontMetrics().height());
  auto* buttons = new QGridLayout;
  buttons->addWidget(openFolder_, 0, 0);
  buttons->addWidget(openReadme_, 0, 1);
  buttons->addWidget(import_, 0, 2);
  // Takes the whole second row, across the three columns above.
  buttons->addWidget(splitCompressed_, 1, 0, 1, 3);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(title_);
  layout->addWidget(scroll_, 1);
  layout->addLayout(buttons);
  connect(openFolder_, &QPushButton::clicked, this, &ResultsView::openFolderAsked);
  connect(openReadme_, &QPushButton::clicked, this, &ResultsView::openReadmeAsked);
  connect(splitCompressed_, &QPushButton::clicked, this, &ResultsView::splitCompressedAsked);
  connect(import_, &QPushButton::clicked, this, &ResultsView::importAsked);
}

void ResultsView::showResult(const QString& title, const QString& text, const QStringList& steps,
                             bool readme, bool compressedOffer) {
  title_->setText(title);
  text_->setText(text);
  QString numbered = QStringLiteral("Next:");
  for (qsizetype i = 0; i < steps.size(); ++i) {
    // The step goes in last, so a "%1" within its text is not replaced.
    numbered += QStringLiteral("\n%1. %2").arg(i + 1).arg(steps[i]);
  }
  steps_->setText(numbered);
  // Without steps the label holds a bare "Next:", so it is hidden.
  steps_->setVisible(!steps.isEmpty());
  openReadme_->setVisible(readme);
  // A set a web tool can take: a readme is written for every finished set of parts.
  import_->setVisible(readme);
  splitCompressed_->setVisible(compressedOffer);
  show();
}

int ResultsView::missingHeight() const {
  const QWidget* texts = scroll_->widget();
  const int width = scroll_->viewport()->width();
  // Wrapped text grows taller as the width shrinks, so the height is asked for at the viewport's
  // present width.
  const int needed =
      texts->hasHeightForWidth() ? texts->heightForWidth(width) : texts->sizeHint().height();
  // Needing 300 pixels with 220 in view gives 80; texts that fit give 0.
  return std::max(0, needed - scroll_->viewport()->height());
}

}  // namespace halvorix::gui
