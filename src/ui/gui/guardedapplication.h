#pragma once

#include <QApplication>
#include <QString>
#include <functional>

namespace halvorix::gui {

// The window's application: an exception that an event handler lets out ends at this boundary,
// is logged and told through `onFailure`, and the window goes on, where it would have been passed
// to std::terminate and taken the window away.
class GuardedApplication : public QApplication {
 public:
  GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

  // Told what escaped, in words for people; by default it is only logged.
  void setOnFailure(std::function<void(const QString&)> onFailure) {
    onFailure_ = std::move(onFailure);
  }

  bool notify(QObject* receiver, QEvent* event) override;

 private:
  std::function<void(const QString&)> onFailure_;
};

}  // namespace halvorix::gui
