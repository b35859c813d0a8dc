#pragma once

#include <QString>

#include "core/output/runsummary.h"

namespace halvorix::gui {

// What the window says when a split has finished: how many part files went where, how to import
// them, and what the user must know, each worded as halvorix-split says it (earlier parts
// removed, parts over the maximum and why, what later parts run otherwise, a README.md kept). A
// warning when a part is over the maximum or runs otherwise than the dump would: "Finished with a
// Warning" instead of "All done!".
class FinishedNote final {
 public:
  explicit FinishedNote(const output::RunSummary& summary);

  QString title() const;
  const QString& text() const { return text_; }
  // The text without its sentences on importing, which the results page numbers as next steps.
  QString resultText() const;
  bool isWarning() const { return warning_; }

 private:
  QString text_;
  QString importHint_;  // in text_, after the dialect's sentence
  bool warning_;
};

}  // namespace halvorix::gui
