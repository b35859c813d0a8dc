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
  // The folder of the last split's dump, where the file chooser opens while the field is empty.
  QString dumpFolder() const;
  void setDumpFolder(const QString& folder);

 private:
  QSettings settings_;
};

}  // namespace halvorix::gui
