/*
 * Formats the progress line and the window title of a split from plain numbers, with no state kept
 * between calls.
 */
#include "ui/gui/progresstext.h"

#include <algorithm>
#include <cmath>

namespace halvorix::gui {

namespace {

QString megabytes(std::int64_t bytes) {
  return QString::number(static_cast<double>(bytes) / 1048576.0, 'f', 1);
}

}  // namespace

QString progressText(std::int64_t parts, std::int64_t current, std::int64_t total,
                     double secondsElapsed) {
  QString text = parts == 1 ? QStringLiteral("1 part file so far")
                            : QStringLiteral("%1 part files so far").arg(parts);
  if (total < 0) {
    return text + QStringLiteral(" · %1 MB read").arg(megabytes(current));
  }
  text += QStringLiteral(" · %1 of %2 MB").arg(megabytes(current), megabytes(total));
  // An empty dump counts as fully read, which avoids 0 / 0; the clamp covers a current beyond
  // total.
  const double share = total > 0 ? std::clamp(double(current) / double(total), 0.0, 1.0) : 1.0;
  if (share >= 1.0) {
    return text + QStringLiteral(" · 00:00 left");
  }
  // A share of 0 would divide by zero below, and a very early estimate would jump about.
  if (share <= 0 || secondsElapsed < 0.5) {
    return text;
  }
  // Elapsed over share estimates the whole time: 30 s at a share of 0.25 gives 120 s, so 90 s or
  // "01:30" are left.
  const auto left = static_cast<long long>(std::lround(secondsElapsed / share - secondsElapsed));
  // 3725 s reads "1:02:05".
  if (left >= 3600) {
    return text + QStringLiteral(" · %1:%2:%3 left")
                      .arg(left / 3600)
                      .arg(left / 60 % 60, 2, 10, QLatin1Char('0'))
                      .arg(left % 60, 2, 10, QLatin1Char('0'));
  }
  return text + QStringLiteral(" · %1:%2 left")
                    .arg(left / 60, 2, 10, QLatin1Char('0'))
                    .arg(left % 60, 2, 10, QLatin1Char('0'));
}

QString progressTitle(double share) {
  if (share < 0) {
    return QStringLiteral("Splitting — Halvorix");
  }
  // Rounded down, so 0.999 shows 99% and 100% waits for the end.
  const int percent = static_cast<int>(std::floor(std::clamp(share, 0.0, 1.0) * 100.0));
  return QStringLiteral("%1% — Halvorix").arg(percent);
}

}  // namespace halvorix::gui
