/*
 * Builds the progress lines and the window title from plain counts and seconds, keeping nothing
 * between calls. Both lines format sizes and times through the same helpers. The split's time left
 * is estimated here from the share read, while the import's is handed in.
 */
#include "ui/gui/progresstext.h"

#include <algorithm>
#include <cmath>

namespace halvorix::gui {

QString megabytes(std::int64_t bytes) {
  return QString::number(static_cast<double>(bytes) / 1048576.0, 'f', 1);
}

QString progressText(std::int64_t parts, std::int64_t current, std::int64_t total,
                     double secondsElapsed) {
  QString text = parts == 1 ? QStringLiteral("1 part file so far")
                            : QStringLiteral("%1 part files so far").arg(parts);
  if (total < 0) {
    return text + QStringLiteral(" · %1 MB read").arg(megabytes(current));
  }
  text += QStringLiteral(" · %1 of %2 MB").arg(megabytes(current), megabytes(total));
  // A total of zero counts as fully read, which also avoids dividing by it.
  const double share = total > 0 ? std::clamp(double(current) / double(total), 0.0, 1.0) : 1.0;
  if (share >= 1.0) {
    return text + QStringLiteral(" · 00:00 left");
  }
  if (share <= 0 || secondsElapsed < 0.5) {
    return text;
  }
  // Assumes a steady pace: a quarter read in 10 seconds gives 10 / 0.25 - 10, so 30 seconds are
  // left.
  return text + QStringLiteral(" · ") + timeLeftText(secondsElapsed / share - secondsElapsed);
}

QString importProgressText(std::int64_t partsDone, std::int64_t partsToSend, std::int64_t bytesSent,
                           std::int64_t bytesToSend, double secondsLeft) {
  QString text = QStringLiteral("%1 of %2 %3 · %4 of %5 MB")
                     .arg(partsDone)
                     .arg(partsToSend)
                     .arg(partsToSend == 1 ? QStringLiteral("part") : QStringLiteral("parts"),
                          megabytes(bytesSent), megabytes(bytesToSend));
  if (secondsLeft >= 0) text += QStringLiteral(" · ") + timeLeftText(secondsLeft);
  return text;
}

QString timeLeftText(double seconds) {
  // Rounding comes before the choice of form, so 3599.6 seconds show as "1:00:00 left" and not as
  // "60:00 left".
  const auto left = static_cast<long long>(std::lround(std::max(seconds, 0.0)));
  if (left >= 3600) {
    return QStringLiteral("%1:%2:%3 left")
        .arg(left / 3600)
        .arg(left / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(left % 60, 2, 10, QLatin1Char('0'));
  }
  return QStringLiteral("%1:%2 left")
      .arg(left / 60, 2, 10, QLatin1Char('0'))
      .arg(left % 60, 2, 10, QLatin1Char('0'));
}

QString progressTitle(double share) {
  if (share < 0) {
    return QStringLiteral("Splitting — Halvorix");
  }
  // Rounded down, so that 99.6 percent shows as 99 and 100 appears only at the full share.
  const int percent = static_cast<int>(std::floor(std::clamp(share, 0.0, 1.0) * 100.0));
  return QStringLiteral("%1% — Halvorix").arg(percent);
}

}  // namespace halvorix::gui
