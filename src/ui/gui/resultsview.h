#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

class QLabel;
class QPushButton;
class QScrollArea;

namespace halvorix::gui {

// What the last split gave, under the controls until the user starts again (another dump, or
// another split): its title, what was written and the warnings, the numbered next steps for this
// set, and Open Folder, Open Readme, Import… (the set through a web tool's import page) and, when
// compression would need fewer parts, Split Again Compressed. The texts scroll when the window is
// too low for them; the buttons stay in sight. The window fills it; the buttons come back as
// signals.
class ResultsView final : public QWidget {
  Q_OBJECT

 public:
  explicit ResultsView(QWidget* parent = nullptr);

  // Shows a finished run. `readme` empty: no Open Readme; `compressedOffer` empty: no Split
  // Again Compressed.
  void showResult(const QString& title, const QString& text, const QStringList& steps, bool readme,
                  bool compressedOffer);
  // How much taller than now the view would show its text whole, without scrolling.
  int missingHeight() const;

 signals:
  void openFolderAsked();
  void openReadmeAsked();
  void splitCompressedAsked();
  void importAsked();

 private:
  QLabel* title_;
  QLabel* text_;
  QLabel* steps_;
  QScrollArea* scroll_;  // the text and the steps, scrolled when the window is too low for them
  QPushButton* openFolder_;
  QPushButton* openReadme_;
  QPushButton* splitCompressed_;
  QPushButton* import_;
};

}  // namespace halvorix::gui
