#pragma once

#include <QLineEdit>
#include <string_view>

namespace halvorix::gui {

// A single-line entry for whole numbers. Typed characters other than the ASCII digits are dropped;
// a paste gets in only when the clipboard text is a 64-bit floating-point number as a whole, so a
// pasted sign, point or exponent can still arrive (the split handler rejects what is no integer).
// Every other key and shortcut behaves as in a plain QLineEdit.
class NumericalEntry final : public QLineEdit {
 public:
  explicit NumericalEntry(QWidget* parent = nullptr);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

NumericalEntry* NewNumericalEntry(QWidget* parent = nullptr);

// Whether text, all of it and nothing around it, is a double in range ("12", "-3", "1.5", "+5",
// "1e3", "inf"). Independent of the C locale.
bool isFloat64(std::string_view text);

}  // namespace halvorix::gui
