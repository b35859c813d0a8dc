#pragma once

#include <QLineEdit>
#include <functional>

class QLabel;

namespace halvorix::gui {

// A single-line entry for numbers such as 2 or 1.5. Typed, it takes the ASCII digits and the
// decimal point, and a comma as the decimal point (shown as "."): a separator is never dropped,
// since "1.5" read as "15" would be a limit ten times too large. Other typed characters are
// dropped, and told to the callback of setOnRefused. A paste gets in only when the clipboard text
// is a 64-bit floating-point number as a whole, so a pasted sign or exponent can still arrive; the
// split handler refuses what it cannot take. Every other key and shortcut behaves as in a plain
// QLineEdit.
class NumericalEntry final : public QLineEdit {
 public:
  explicit NumericalEntry(QWidget* parent = nullptr);
  // Shows `unit` at the entry's right end, inside it («MB»).
  void setUnit(const QString& unit);
  QLabel* unitLabel() const { return unit_; }
  // Called with the text of a key or a paste that was dropped, so that the window can say why.
  void setOnRefused(std::function<void(const QString&)> onRefused) {
    onRefused_ = std::move(onRefused);
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QLabel* unit_ = nullptr;
  void refused(const QString& text) {
    if (onRefused_) onRefused_(text);
  }
  std::function<void(const QString&)> onRefused_;
};

}  // namespace halvorix::gui
