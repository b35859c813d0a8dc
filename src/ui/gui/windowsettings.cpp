/*
 * Keeps the window's values in a per-user INI file through one QSettings object. Each getter
 * shares a key with its setter and falls back to a default when the key is absent, so a first
 * session needs no setup.
 */
#include "ui/gui/windowsettings.h"

namespace halvorix::gui {

namespace {

// The part before the slash becomes the INI section. Values saved under an old key are no longer
// found once it is renamed.
const QString keyWindowSize = QStringLiteral("window/size");
const QString keyMaximumSize = QStringLiteral("split/maximumSize");
const QString keyCompressParts = QStringLiteral("split/compressParts");
const QString keyDumpFolder = QStringLiteral("split/dumpFolder");

}  // namespace

WindowSettings::WindowSettings()
    : settings_(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("halvorix"),
                QStringLiteral("halvorix")) {}

// A missing key converts to an invalid QSize, whose isEmpty() is true.
QSize WindowSettings::windowSize() const { return settings_.value(keyWindowSize).toSize(); }

void WindowSettings::setWindowSize(QSize size) { settings_.setValue(keyWindowSize, size); }

QString WindowSettings::maximumSize() const {
  return settings_.value(keyMaximumSize, QStringLiteral("2")).toString();
}

void WindowSettings::setMaximumSize(const QString& megabytes) {
  settings_.setValue(keyMaximumSize, megabytes);
}

bool WindowSettings::compressParts() const {
  return settings_.value(keyCompressParts, false).toBool();
}

void WindowSettings::setCompressParts(bool compress) {
  settings_.setValue(keyCompressParts, compress);
}

QString WindowSettings::dumpFolder() const { return settings_.value(keyDumpFolder).toString(); }

void WindowSettings::setDumpFolder(const QString& folder) {
  settings_.setValue(keyDumpFolder, folder);
}

}  // namespace halvorix::gui
