#pragma once

#include <QSettings>
#include <QSize>
#include <QString>

namespace halvorix::gui {

// What the window keeps between sessions: on Linux ~/.config/halvorix/halvorix.ini.
class WindowSettings final {
 public:
  WindowSettings();

  // The window's size when it was last closed; empty when none is kept.
  QSize windowSize() const;
  void setWindowSize(QSize size);
  // The maximum part size as last typed for a split, "2" in a first session.
  QString maximumSize() const;
  void setMaximumSize(const QString& megabytes);
  bool compressParts() const;
  void setCompressParts(bool compress);
  // The folder in which the last split's target was, when that was not the dump's own folder:
  // the next dumps' targets are proposed there. Empty when there is none.
  QString targetParent() const;
  void setTargetParent(const QString& folder);
  void forgetTargetParent();

 private:
  QSettings settings_;
};

}  // namespace halvorix::gui
