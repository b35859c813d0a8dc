#pragma once

#include <QLabel>
#include <QString>

namespace halvorix::gui {

// A label that is one link, opened in the system's browser or mail program. Tab lands on the link
// itself: a plain QLabel with links takes the focus first as a whole, with nothing to see, and
// only a second Tab reaches its link.
class LinkLabel final : public QLabel {
 public:
  LinkLabel(const QString& text, const QString& target, QWidget* parent = nullptr);

 protected:
  void focusInEvent(QFocusEvent* event) override;
};

}  // namespace halvorix::gui
