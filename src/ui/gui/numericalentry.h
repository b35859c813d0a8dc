#pragma once

#include <QLineEdit>

namespace halvorix::gui {

// A single-line entry for numbers such as 2 or 1.5. Typed, it takes the ASCII digits and the
// decimal point, and a comma as the decimal point (shown as "."): a separator is never dropped,
// since "1.5" read as "15" would be a limit ten times too large. Other typed characters are
// dropped. A paste gets in only when the clipboard text is a 64-bit floating-point number as a
// whole, so a pasted sign or exponent can still arrive; the split handler refuses what it cannot
// take. Every other key and shortcut behaves as in a plain QLineEdit.
class NumericalEntry final : public QLineEdit {
 public:
  explicit NumericalEntry(QWidget* parent = nullptr);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace halvorix::gui
