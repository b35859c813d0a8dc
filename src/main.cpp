// Halvorix: splits a large SQL dump into numbered part files of limited size.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "configproduction.h"
#include "ui/gui/gui.h"
#include "ui/ui.h"

namespace {

void run(halvorix::ui::UI& ui) { ui.BuildAndRun(halvorix::config::version); }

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

  const std::unique_ptr<halvorix::gui::Gui> gui = halvorix::gui::NewGui();
  if (!dump.empty()) {
    // Absolute, so that the proposed target directory says where it is.
    std::error_code ec;
    const std::filesystem::path path = std::filesystem::absolute(dump, ec);
    gui->SetSQLFile(ec ? dump : path.lexically_normal().string());
  }
  run(*gui);
  return 0;
}
