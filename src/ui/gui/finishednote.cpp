#include "ui/gui/finishednote.h"

#include <string>

#include "core/output/printabletext.h"

namespace halvorix::gui {

namespace {

// A text of the shared wording (a line of halvorix-split) as a sentence of its own: with a full
// stop, and capitalised when it starts with a word rather than a file's name.
QString sentence(const std::string& text, bool capitalise = false) {
  QString s = QString::fromStdString(text);
  if (capitalise && !s.isEmpty()) {
    s[0] = s[0].toUpper();
  }
  return s + QLatin1Char('.');
}

}  // namespace

FinishedNote::FinishedNote(const output::RunSummary& summary)
    : warning_(!summary.oversized.empty() || !summary.sessionWarnings.empty()) {
  if (summary.partCount == 0) {
    text_ = QStringLiteral("The dump holds no statements: no part files were written.");
  } else {
    // Parts over the maximum may be refused where they are to go, and parts that run otherwise
    // than the dump would may restore something else: no "All done!" then.
    text_ = QStringLiteral("%1%2%3 %4 written to\n%5")
                .arg(warning_ ? QString() : QStringLiteral("All done!\n"),
                     QString::fromStdString(output::partFilesText(summary.partCount)),
                     summary.gzipParts ? QStringLiteral(" (.sql.gz)") : QString(),
                     summary.partCount == 1 ? QStringLiteral("was") : QStringLiteral("were"),
                     QString::fromStdString(summary.targetDir));
    importHint_ = QLatin1Char(' ') + QString::fromStdString(output::importHintText(summary));
    text_ += QStringLiteral("\n\n") + sentence(output::dialectText(summary), true) + importHint_;
    if (const std::string bound = output::sqlBoundText(summary); !bound.empty()) {
      text_ += QLatin1Char(' ') + sentence(bound, true);
    }
  }
  if (summary.removedEarlierParts > 0) {
    text_ +=
        QStringLiteral("\n\n") +
        sentence(output::removedEarlierText(summary.removedEarlierParts, summary.targetDir), true);
  }
  for (const output::OversizedPart& part : summary.oversized) {
    // A part that fits compressed: the box that makes gzip parts is the way out.
    const std::string hint = output::gzipHintText(part);
    text_ += QStringLiteral("\n\nWarning: ") +
             sentence(output::oversizedText(part, summary.maxPartSize) +
                      (hint.empty() ? std::string() : "; tick \"Compress parts (gzip)\": " + hint));
  }
  // A warning names what the dump holds: its control bytes are shown, not passed on.
  for (const std::string& warning : summary.sessionWarnings) {
    text_ += QStringLiteral("\n\nWarning: ") + sentence(output::printableText(warning));
  }
  if (const std::string kept = output::keptReadmeText(summary); !kept.empty()) {
    text_ += QStringLiteral("\n\n") + sentence(kept, true);
  }
}

QString FinishedNote::resultText() const {
  QString text = text_;
  if (!importHint_.isEmpty()) {
    text.remove(text.indexOf(importHint_), importHint_.size());
  }
  return text;
}

QString FinishedNote::title() const {
  return warning_ ? QStringLiteral("Finished with a Warning") : QStringLiteral("Finished");
}

}  // namespace halvorix::gui
