/*
 * Builds the estimate line's text. A file is known by path, size and time of change, and
 * run::estimateDump runs only when one of these differs from the last look. Its result or error is
 * kept, and each call words it again with the current size and gzip choice.
 */
#include "ui/gui/estimateline.h"

#include <system_error>

#include "core/output/printabletext.h"
#include "core/output/runsummary.h"
#include "core/run/partsize.h"
#include "ui/gui/pathtext.h"

namespace halvorix::gui {

EstimateLine::EstimateLine(QWidget* parent) : QLabel(parent) {
  setObjectName(QStringLiteral("labelEstimate"));
  setWordWrap(true);
  // Left to guess, QLabel would render an error message that looks like HTML as markup.
  setTextFormat(Qt::PlainText);
  setToolTip(QStringLiteral(
      "Estimated from the file's size and its first megabyte, which is also compressed to tell "
      "the compressed parts"));
}

void EstimateLine::update(const QString& dump, const QString& sizeText, bool compress) {
  std::error_code ec;
  const std::filesystem::path path = toPath(dump);
  Looked now;
  if (!dump.isEmpty() && std::filesystem::is_regular_file(path, ec)) {
    now = {path, std::filesystem::file_size(path, ec), std::filesystem::last_write_time(path, ec)};
  }
  if (dump.isEmpty() || ec || now.path.empty()) {
    // Forgetting the file as well makes it be estimated afresh when it comes back.
    looked_.reset();
    estimate_.reset();
    error_.clear();
    clear();
    return;
  }
  if (looked_ != now) {
    // Set before the estimate runs, so a failure is kept too and not retried until the file
    // changes.
    looked_ = now;
    Result<run::DumpEstimate> estimate = run::estimateDump(path.string());
    if (estimate) {
      estimate_ = std::move(*estimate);
      error_.clear();
    } else {
      estimate_.reset();
      error_ = QString::fromStdString(output::printableText(estimate.error().message()));
      error_[0] = error_[0].toUpper();
      error_ += QLatin1Char('.');
    }
  }
  if (!estimate_) {
    setText(error_);
    return;
  }
  // A size that does not parse, as while typing, leaves just the dump's size and dialect to tell.
  const Result<run::PartSize> size = run::PartSize::fromMegabytes(sizeText.toStdString());
  QString text;
  if (size) {
    text = QString::fromStdString(
               run::estimateText(*estimate_, size->bytes, size->description, compress)) +
           QStringLiteral(" (estimated).");
  } else {
    text = QString::fromStdString(output::sizeText(estimate_->textBytes) + " of " +
                                  std::string(estimate_->dialect->name) + ".");
  }
  // A MySQL dump's parts go where MySQL dumps go; the others' tools are said at once.
  if (estimate_->dialect->importClient != sql::ImportClient::Mariadb) {
    text += QLatin1Char(' ') + QString::fromStdString(run::estimateToolsText(*estimate_)) +
            QLatin1Char('.');
  }
  setText(text);
}

}  // namespace halvorix::gui
