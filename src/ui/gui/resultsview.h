#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

class QLabel;
class QPushButton;

namespace halvorix::gui {

// What the last split gave, under the controls until the user starts again (another dump, or
// another split): its title, what was written and the warnings, the numbered next steps for this
// set, and Open Folder, Open Readme and, when compression would need fewer parts, Split Again
// Compressed. The window fills it; the buttons come back as signals.
class ResultsView final : public QWidget {
  Q_OBJECT

 public:
  explicit ResultsView(QWidget* parent = nullptr);

  // Shows a finished run. `readme` empty: no Open Readme; `compressedOffer` empty: no Split
  // Again Compressed.
  void showResult(const QString& title, const QString& text, const QStringList& steps, bool readme,
                  bool compressedOffer);

 signals:
  void openFolderAsked();
  void openReadmeAsked();
  void splitCompressedAsked();

 private:
  QLabel* title_;
  QLabel* text_;
  QLabel* steps_;
  QPushButton* openFolder_;
  QPushButton* openReadme_;
  QPushButton* splitCompressed_;
};

}  // namespace halvorix::gui
