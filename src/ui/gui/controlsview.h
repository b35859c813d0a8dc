#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace halvorix::gui {

class Card;
class NumericalEntry;

// The view the window opens with: the dump, the target folder, the maximum part size, the gzip
// choice, Split, and why Split is disabled when it is. MainWindow gives the controls their
// behaviour.
class ControlsView final : public QWidget {
 public:
  explicit ControlsView(QWidget* parent = nullptr);

  QLineEdit* sqlFileEntry() const { return sqlFileEntry_; }
  QPushButton* sqlFileButton() const { return sqlFileButton_; }
  QLineEdit* targetEntry() const { return targetEntry_; }
  QPushButton* targetButton() const { return targetButton_; }
  Card* sizeCard() const { return sizeCard_; }
  NumericalEntry* sizeEntry() const { return sizeEntry_; }
  QCheckBox* compressBox() const {
    return compressBox_;
  }  // gzip parts, the maximum counting
     // compressed bytes
  QPushButton* splitButton() const { return splitButton_; }
  QLabel* disabledReason() const { return disabledReason_; }  // empty while Split is enabled

 private:
  QLineEdit* sqlFileEntry_;
  QPushButton* sqlFileButton_;
  QLineEdit* targetEntry_;
  QPushButton* targetButton_;
  Card* sizeCard_;
  NumericalEntry* sizeEntry_;
  QCheckBox* compressBox_;
  QPushButton* splitButton_;
  QLabel* disabledReason_;
};

}  // namespace halvorix::gui
