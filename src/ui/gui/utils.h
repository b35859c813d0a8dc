#pragma once

#include <QString>
#include <cstdint>
#include <string>

#include "errors/error.h"
#include "ui/gui/dialogs.h"

class QWidget;

namespace halvorix::gui {

// The error of a chooser the user dismissed. Only ever ignored, never shown.
inline const Error ErrorDialogCanceled{"dialog canceled"};

// Logs "Error" with err, then shows the error dialog over parent unless err has the text of
// ignoreError.
void ShowError(Dialogs& dialogs, const Error& err, const Error& ignoreError, QWidget* parent);
// Shows an information dialog over parent.
void ShowInfo(Dialogs& dialogs, const QString& title, const QString& message, QWidget* parent);

// A signed decimal 64-bit integer, all of text: an optional sign and ASCII digits. Fails with
// `ParseInt: parsing "<text>": invalid syntax` or `...: value out of range`.
Result<std::int64_t> ParseInt(const std::string& text);

}  // namespace halvorix::gui
