/*
 * Builds a labelled combo box of import tools and turns the chosen item into settings of a split
 * request. Each item carries its tool's name as data, and the other methods work through that
 * name, not the visible label. An empty name stands for the dump's own client.
 */
#include "ui/gui/importtoolchoice.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

#include "core/sql/importtool.h"

namespace halvorix::gui {

ImportToolChoice::ImportToolChoice(QWidget* parent) : QWidget(parent), box_(new QComboBox) {
  setObjectName(QStringLiteral("importToolChoice"));
  box_->setObjectName(QStringLiteral("comboImportTool"));
  auto* label = new QLabel(QStringLiteral("&Import with"));
  label->setBuddy(box_);
  // Must stay the first item: setToolName falls back to index 0.
  box_->addItem(QStringLiteral("the dump's own client"), QString());
  for (const sql::ImportToolName& n : sql::importToolNames()) {
    box_->addItem(QString::fromUtf8(n.label.data(), static_cast<qsizetype>(n.label.size())),
                  QString::fromUtf8(n.name.data(), static_cast<qsizetype>(n.name.size())));
  }
  box_->setToolTip(
      QStringLiteral("The tool that will import the parts: the readme gives its steps, and a "
                     "PostgreSQL dump's parts for Adminer or a query tool need no psql"));
  // Being set on this widget, the layout makes the label and the box its children, which it then
  // deletes.
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(label);
  row->addWidget(box_, 1);
}

QString ImportToolChoice::toolName() const { return box_->currentData().toString(); }

void ImportToolChoice::setToolName(const QString& name) {
  const int index = name.isEmpty() ? 0 : box_->findData(name);
  // findData gives -1 for an unknown name, which would leave the box with no selection.
  box_->setCurrentIndex(index < 0 ? 0 : index);
}

void ImportToolChoice::applyTo(run::SplitRequest& request) const {
  const sql::ImportToolName* tool = sql::importToolNamed(toolName().toStdString());
  // Both fields are written even when no tool is found, so an earlier choice in the request does
  // not linger.
  request.importTool = tool ? tool->tool : sql::ImportTool::Client;
  request.toolDialect = tool ? tool->dialect : std::nullopt;
}

QWidget* ImportToolChoice::focusTarget() const { return box_; }

}  // namespace halvorix::gui
