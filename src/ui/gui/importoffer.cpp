/*
 * Opens the import dialog for a folder and, from saved settings, offers to go on with an import
 * that did not finish. The offer checks the saved choices against the set on disk and its import
 * state before asking; on a yes it goes through the same open call and hands the choices to the
 * dialog.
 */
#include "ui/gui/importoffer.h"

#include "core/import/importstate.h"
#include "core/import/partset.h"
#include "ui/gui/dialogs.h"
#include "ui/gui/importdialog.h"
#include "ui/gui/importsettings.h"

namespace halvorix::gui {

ImportOffer::ImportOffer(Dialogs& dialogs, QWidget& window) : dialogs_(dialogs), window_(window) {}

ImportDialog* ImportOffer::dialog() const { return dialog_; }

ImportDialog* ImportOffer::open(const QString& folder) {
  if (dialog_ && dialog_->running()) {
    dialog_->raise();
    dialog_->activateWindow();
    return dialog_;
  }
  // An idle dialog is replaced, not reused. Its deletion waits for the event loop, so code of it
  // still on the call stack can return first.
  if (dialog_) dialog_->deleteLater();
  dialog_ = new ImportDialog(folder, dialogs_.keyring(), &window_);
  // Closing deletes the dialog, which sets the QPointer to null.
  dialog_->setAttribute(Qt::WA_DeleteOnClose);
  dialog_->setWindowFlag(Qt::Window);
  dialog_->show();
  return dialog_;
}

void ImportOffer::offerToResume() {
  ImportSettings settings;
  const auto unfinished = settings.unfinished();
  if (!unfinished) return;
  const auto set =
      import::readPartSet(unfinished->folder.toStdString(), unfinished->setName.toStdString());
  if (!set) {
    settings.finished();  // the set is gone or was split again: nothing to go on with
    return;
  }
  import::ImportState state(set->folder, set->name);
  if (state.load()) return;
  std::int64_t imported = 0;
  // Counts only the unbroken run from the start: with parts 1, 2 and 4 marked Imported, the count
  // is 2.
  for (const import::SetPart& part : set->parts) {
    const auto* entry = state.find(part.fileName);
    if (entry == nullptr || entry->mark != import::ImportState::Mark::Imported) break;
    ++imported;
  }
  if (imported == static_cast<std::int64_t>(set->parts.size())) {
    settings.finished();
    return;
  }
  const QString question =
      QStringLiteral("The import of %1 into %2 stopped after %3 of its %4 parts.\n\nGo on with it?")
          .arg(unfinished->setName, unfinished->address)
          .arg(imported)
          .arg(set->parts.size());
  if (!dialogs_.confirm(QStringLiteral("Unfinished Import"), question,
                        QStringLiteral("Resume Import"), QStringLiteral("Not Now"), &window_)) {
    return;
  }
  open(unfinished->folder)->resume(*unfinished, true);
}

}  // namespace halvorix::gui
