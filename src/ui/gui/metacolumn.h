#pragma once

#include <QString>
#include <QWidget>

class QLabel;

namespace halvorix::gui {

// The column beside the controls: over a dark background, the logo on top, and the version and
// the links to support and the homepage at the bottom.
class MetaColumn final : public QWidget {
 public:
  explicit MetaColumn(const QString& version, QWidget* parent = nullptr);

  QLabel* supportLink() const { return supportLink_; }
  QLabel* homepageLink() const { return homepageLink_; }

 private:
  QLabel* supportLink_;
  QLabel* homepageLink_;
};

}  // namespace halvorix::gui
