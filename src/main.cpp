// Halvorix: splits a large SQL dump into numbered part files of limited size.
#include <memory>

#include "configproduction.h"
#include "ui/gui/gui.h"
#include "ui/ui.h"

namespace {

void run(halvorix::ui::UI& ui) { ui.BuildAndRun(halvorix::config::version); }

}  // namespace

int main() {
  const std::unique_ptr<halvorix::gui::Gui> gui = halvorix::gui::NewGui();
  run(*gui);
  return 0;
}
