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
// Shows an information dialog over parent; with a folder, the dialog also offers to open it.
void ShowInfo(Dialogs& dialogs, const QString& title, const QString& message, QWidget* parent,
              const QString& folder = QString());

// Bytes per megabyte of the maximum part size.
inline constexpr std::uint64_t toBytes = 1048576;
// The largest size in megabytes whose byte count fits 64 bits: 2^44 - 1.
inline constexpr std::int64_t maximumFileSizeMB = 17592186044415;
// The smallest: a thousandth of a megabyte (1048 bytes) leaves a part room for more than the
// engine's reserve.
inline constexpr double minimumFileSizeMB = 0.001;

// The maximum part size as typed in megabytes, in bytes, fractions of a byte dropped: all of text
// is ASCII digits with at most one decimal point and an optional leading "+" ("2", "1.5", ".5").
// Fails when text is no such number, or lies outside minimumFileSizeMB to maximumFileSizeMB.
Result<std::uint64_t> ParseMegabytes(const std::string& text);

}  // namespace halvorix::gui
