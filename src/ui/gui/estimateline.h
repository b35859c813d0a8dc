#pragma once

#include <QLabel>
#include <QString>
#include <filesystem>
#include <optional>

#include "core/run/dumpestimate.h"

namespace halvorix::gui {

// The line under the fields that says what a split will give before it runs: the dump's size,
// the dialect it is read as, and about how many parts it makes plain and compressed at the size
// typed, said as an estimate (run::estimateDump: the file's size and its first megabyte). A dump
// is looked at once, when it is chosen or typed, and again only when the file changes; the size
// and the gzip choice only count again.
class EstimateLine final : public QLabel {
 public:
  explicit EstimateLine(QWidget* parent = nullptr);

  // Tells the estimate of the dump at `dump` (a path as the file system knows it) at the size
  // typed (the window's megabytes); clears the line when `dump` is no regular file.
  void update(const QString& dump, const QString& sizeText, bool compress);
  // The estimate shown, if any.
  const run::DumpEstimate* estimate() const { return estimate_ ? &*estimate_ : nullptr; }

 private:
  // The file the estimate is of: its path, size and time of change.
  struct Looked {
    std::filesystem::path path;
    std::uintmax_t size = 0;
    std::filesystem::file_time_type changed;
    bool operator==(const Looked&) const = default;
  };
  std::optional<Looked> looked_;
  std::optional<run::DumpEstimate> estimate_;
  QString error_;  // why the dump looked at has no estimate
};

}  // namespace halvorix::gui
