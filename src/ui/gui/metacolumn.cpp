/*
 * Builds a panel from two layers of one stacked layout: a stretched background picture and, above
 * it, a column with the logo, the version and two links. Everything happens once, in the
 * constructor; the accessors in the header then hand out the two links. The layouts reparent the
 * widgets added to them, so Qt's parent tree deletes them and the class needs no destructor.
 */
#include "ui/gui/metacolumn.h"

#include <QLabel>
#include <QPixmap>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "configproduction.h"
#include "ui/gui/fittedimage.h"
#include "ui/gui/linklabel.h"
#include "ui/gui/theme.h"

namespace halvorix::gui {

MetaColumn::MetaColumn(const QString& version, QWidget* parent)
    : QWidget(parent),
      supportLink_(
          new LinkLabel(QStringLiteral("Support"),
                        QStringLiteral("mailto:") + QString::fromUtf8(config::supportMail))),
      homepageLink_(new LinkLabel(QString::fromUtf8(config::homepageDomain),
                                  QString::fromUtf8(config::homepageURL))) {
  setObjectName(QStringLiteral("metaUI"));
  supportLink_->setObjectName(QStringLiteral("supportLink"));
  homepageLink_->setObjectName(QStringLiteral("homepage"));
  auto* stack = new QStackedLayout(this);
  // StackAll keeps both layers visible; the default mode would show just one of them.
  stack->setStackingMode(QStackedLayout::StackAll);
  auto* background = new QLabel;
  background->setObjectName(QStringLiteral("background"));
  background->setPixmap(QPixmap(QStringLiteral(":/metaBG.png")));
  background->setScaledContents(true);
  // With Ignored the picture's own size does not count, so the content alone sets the column's
  // size hint.
  background->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("metaContent"));
  auto* meta = new QVBoxLayout(content);
  // Half the padding at the sides keeps the column narrow enough for the cards beside it.
  meta->setContentsMargins(uiPadding / 2, uiPadding, uiPadding / 2, uiPadding);
  auto* logo = new FittedImage(QStringLiteral(":/icon.png"), QSize(100, 100));
  logo->setObjectName(QStringLiteral("image"));
  meta->addWidget(logo);
  meta->addStretch(1);
  auto* versionLabel = new QLabel(QStringLiteral("Version ") + version);
  versionLabel->setObjectName(QStringLiteral("versionLabel"));
  meta->addWidget(versionLabel);
  meta->addWidget(supportLink_);
  meta->addWidget(homepageLink_);
  stack->addWidget(background);
  stack->addWidget(content);
  // The first widget added becomes the current one, and the layout keeps that on top; without this
  // the background would cover the content.
  content->raise();
}

}  // namespace halvorix::gui
