#pragma once

#include <QWidget>

#include "core/run/splitrequest.h"

class QComboBox;

namespace halvorix::gui {

// "Import with": the tool that will import the parts, which the readme's steps and the parts
// themselves are made for (a PostgreSQL dump's parts for Adminer or a query tool hold no psql
// commands); the dump's own client unless the user chooses another. Its choices are the tools of
// sql::importToolNames, as halvorix-split's --for offers them.
class ImportToolChoice final : public QWidget {
  Q_OBJECT

 public:
  explicit ImportToolChoice(QWidget* parent = nullptr);

  // The tool chosen as --for names it; empty: the dump's own client.
  QString toolName() const;
  // Chooses the tool --for names `name`; the dump's own client for an empty or unknown name.
  void setToolName(const QString& name);
  // Sets the request's tool (and the dialect that the tool's name says) to the choice.
  void applyTo(run::SplitRequest& request) const;

  // The control that takes the focus.
  QWidget* focusTarget() const;

 private:
  QComboBox* box_;  // item data: the --for name; the first item, the client, has none
};

}  // namespace halvorix::gui
