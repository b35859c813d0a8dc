#pragma once

#include <string>

namespace halvorix::ui {

// How the entry point starts the user interface.
class UI {
 public:
  virtual ~UI() = default;
  // Builds and shows the window and runs until the user closes it.
  virtual void BuildAndRun(const std::string& version) = 0;
};

}  // namespace halvorix::ui
