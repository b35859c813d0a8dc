#pragma once

#include <QString>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace halvorix::gui {

class Card;
class EstimateLine;
class ImportToolChoice;
class NumericalEntry;

// The view the window opens with: the dump, the target folder, the maximum part size, the gzip
// choice, Split, and why Split is disabled when it is; under them, what a split of the dump will
// give (EstimateLine), and what the size field refuses. Paths complete from the file system, and
// a path pasted or typed as people do (typedPath) is shown as the file system knows it once its
// field is left. Alt+F, Alt+T and Alt+M go to the fields, Ctrl+O asks to choose the dump. It offers
// what the window does with it (read and fill the fields, allow Split or say why not, put the focus
// on a field) and tells what the user asks for by its signals; its widgets stay its own.
class ControlsView final : public QWidget {
  Q_OBJECT

 public:
  // The fields the focus can be put on.
  enum class Field { Dump, Target, Size, Split };

  explicit ControlsView(QWidget* parent = nullptr);

  QString dumpPath() const;
  void setDumpPath(const QString& path);
  QString targetPath() const;
  void setTargetPath(const QString& path);
  // The maximum part size as typed, in megabytes.
  QString sizeText() const;
  void setSizeText(const QString& megabytes);
  // Whether the parts are to be gzip-compressed, the maximum then counting compressed bytes.
  bool compressParts() const;
  void setCompressParts(bool compress);
  // The tool that will import the parts ("Import with").
  ImportToolChoice& importTool() const { return *importTool_; }

  // Split is enabled when `why` is empty; otherwise the line under it says what is missing.
  void allowSplit(const QString& why);
  bool splitAllowed() const;
  void focus(Field field);

  // The estimate shown for the dump in its field, if any.
  const EstimateLine* estimateLine() const { return estimateLine_; }

  // The width of the size card, which the splitting view's card lines up with.
  float sizeCardWidth() const;
  // The first and the last control in the order Tab goes through them.
  QWidget* firstInTabOrder() const;
  QWidget* lastInTabOrder() const;

 signals:
  void dumpPathEdited(const QString& path);  // typed, chosen or set
  void targetPathEdited(const QString& path);
  void chooseDumpAsked();
  void chooseTargetAsked();
  // Split was pressed, or Enter in an entry while Split is enabled.
  void splitAsked();

 private:
  QLineEdit* sqlFileEntry_;
  QPushButton* sqlFileButton_;
  QLineEdit* targetEntry_;
  QPushButton* targetButton_;
  Card* sizeCard_;
  NumericalEntry* sizeEntry_;
  QCheckBox* compressBox_;
  ImportToolChoice* importTool_;
  QPushButton* splitButton_;
  QLabel* disabledReason_;  // empty while Split is enabled
  QLabel* sizeProblem_;     // why the size typed is refused, or a key it dropped
  EstimateLine* estimateLine_;

  // The estimate line and the size's problem for the fields as they are.
  void updateEstimate();
};

}  // namespace halvorix::gui
