/*
 * Keeps the last import's choices in an INI file, with a flag that says whether that import is
 * still open. Starting an import writes the choices and sets the flag; finishing clears the flag
 * alone, so the choices remain to fill the next form. Reading an unfinished import checks the flag
 * first, then builds on the same stored choices.
 */
#include "ui/gui/importsettings.h"

namespace halvorix::gui {

namespace {

// These strings are the format of the saved file: after a rename, values stored under the old key
// are no longer found.
const QString keyFolder = QStringLiteral("import/folder");
const QString keySetName = QStringLiteral("import/setName");
const QString keyAddress = QStringLiteral("import/address");
const QString keyTool = QStringLiteral("import/tool");
const QString keyUser = QStringLiteral("import/user");
const QString keyDatabase = QStringLiteral("import/database");
const QString keyPin = QStringLiteral("import/certificatePin");
const QString keyRemember = QStringLiteral("import/rememberPassword");
const QString keyUnfinished = QStringLiteral("import/unfinished");

}  // namespace

ImportSettings::ImportSettings()
    : settings_(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("halvorix"),
                QStringLiteral("halvorix")) {}

ImportChoices ImportSettings::lastChoices() const {
  // The order must follow the members of ImportChoices: most are QString, so two swapped values
  // would still compile. A missing key reads as empty or false.
  return {settings_.value(keyFolder).toString(),  settings_.value(keySetName).toString(),
          settings_.value(keyAddress).toString(), settings_.value(keyTool).toString(),
          settings_.value(keyUser).toString(),    settings_.value(keyDatabase).toString(),
          settings_.value(keyRemember).toBool(),  settings_.value(keyPin).toString()};
}

void ImportSettings::started(const ImportChoices& choices) {
  settings_.setValue(keyFolder, choices.folder);
  settings_.setValue(keySetName, choices.setName);
  settings_.setValue(keyAddress, choices.address);
  settings_.setValue(keyTool, choices.tool);
  settings_.setValue(keyUser, choices.user);
  settings_.setValue(keyDatabase, choices.database);
  settings_.setValue(keyRemember, choices.rememberPassword);
  settings_.setValue(keyPin, choices.pin);
  settings_.setValue(keyUnfinished, true);
  // Writes to disk now, so the flag is there for the next session even if this one ends abruptly.
  settings_.sync();
}

void ImportSettings::finished() {
  settings_.setValue(keyUnfinished, false);
  settings_.sync();
}

std::optional<ImportChoices> ImportSettings::unfinished() const {
  if (!settings_.value(keyUnfinished).toBool()) return std::nullopt;
  ImportChoices choices = lastChoices();
  // A set flag is not enough: without a folder or an address there is nothing to resume.
  if (choices.folder.isEmpty() || choices.address.isEmpty()) return std::nullopt;
  return choices;
}

}  // namespace halvorix::gui
