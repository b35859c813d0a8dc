#include "ui/gui/linklabel.h"

#include <QFocusEvent>

namespace halvorix::gui {

LinkLabel::LinkLabel(const QString& text, const QString& target, QWidget* parent)
    : QLabel(QStringLiteral("<a href=\"%1\">%2</a>").arg(target, text.toHtmlEscaped()), parent) {
  setTextFormat(Qt::RichText);
  setOpenExternalLinks(true);
  setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  setAccessibleName(text);
}

void LinkLabel::focusInEvent(QFocusEvent* event) {
  QLabel::focusInEvent(event);
  // Moves the focus from the label onto its link, from whichever side Tab came.
  if (event->reason() == Qt::TabFocusReason) {
    focusNextPrevChild(true);
  } else if (event->reason() == Qt::BacktabFocusReason) {
    focusNextPrevChild(false);
  }
}

}  // namespace halvorix::gui
