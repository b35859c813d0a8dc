// Halvorix: splits a large SQL dump into numbered part files of limited size.
#include <CLI/CLI.hpp>
#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "configproduction.h"
#include "ui/gui/guardedapplication.h"
#include "ui/gui/mainwindow.h"
#include "ui/gui/nativedialogs.h"
#include "ui/gui/theme.h"

namespace {

// Whether the window has somewhere to open. Only X11 and Wayland desktops can lack one; without it
// Qt would abort the program.
bool hasDisplay() {
#if defined(__APPLE__) || defined(_WIN32)
  return true;
#else
  for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') {
      return true;
    }
  }
  return false;
#endif
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{
      "Opens the window that splits a SQL dump into numbered part files that each stay "
      "below a maximum size.",
      "halvorix"};
  app.set_version_flag("-V,--version", std::string("halvorix ") + halvorix::config::version);
  std::string dump;
  app.add_option("DUMP", dump, "The SQL dump to start with in the SQL file field");
  app.footer("Without a display, halvorix-split splits a dump from the command line.");
  app.failure_message([](const CLI::App*, const CLI::Error& e) {
    return std::string("halvorix: ") + e.what() + "\nRun with --help for more information.\n";
  });
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e) == 0 ? 0 : 2;
  }
  if (!hasDisplay()) {
    std::fputs(
        "halvorix: no display to open the window on (DISPLAY and WAYLAND_DISPLAY are unset); "
        "halvorix-split splits a dump from the command line\n",
        stderr);
    return 1;
  }

  QCoreApplication::setApplicationName(QString::fromUtf8(halvorix::config::applicationName));
  QCoreApplication::setApplicationVersion(QString::fromUtf8(halvorix::config::version));
  QCoreApplication::setOrganizationDomain(QString::fromUtf8(halvorix::config::homepageDomain));
  QGuiApplication::setDesktopFileName(QString::fromUtf8(halvorix::config::applicationId));
  // The command line is read above; Qt's own options do not apply.
  int qtArgc = 1;
  char* qtArgv[] = {argv[0], nullptr};
  halvorix::gui::GuardedApplication application(qtArgc, qtArgv);
  application.setOnFailure([](const QString& text) {
    QMessageBox::critical(QApplication::activeWindow(), QStringLiteral("Halvorix"), text);
  });
  application.setProperty("buildNumber", halvorix::config::buildNumber);
  QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/appicon.png")));
  halvorix::gui::installTheme(application);

  // Closing the window waits for a running split to stop at a whole part file, so that the window
  // goes, and with it the run and its thread, without a process exit of its own.
  halvorix::gui::MainWindow window(std::make_unique<halvorix::gui::NativeDialogs>());
  if (!dump.empty()) {
    // Absolute, so that the proposed target directory says where it is.
    std::error_code ec;
    const std::filesystem::path path = std::filesystem::absolute(dump, ec);
    window.setSqlFile(QString::fromStdString(ec ? dump : path.lexically_normal().string()));
  }
  window.show();
  window.activateWindow();  // so that typing reaches the SQL file entry at once
  return QApplication::exec();
}
