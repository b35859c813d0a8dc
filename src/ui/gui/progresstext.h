#pragma once

#include <QString>
#include <cstdint>

namespace halvorix::gui {

// The line under the splitting view's bar: the part files so far, the megabytes read of the
// dump's size and the time left, estimated as the CLI does from the time so far and the share
// read: "12 part files so far · 24.0 of 290.3 MB · 00:07 left". The time left is shown once
// half a second has passed and some of the dump is read; without a total (a pipe) the line says
// how much was read instead: "12 part files so far · 24.0 MB read".
QString progressText(std::int64_t parts, std::int64_t current, std::int64_t total,
                     double secondsElapsed);

// The line under an import's bar: the parts this run has imported of those it sends, the megabytes
// sent of theirs, and the time left when it is known (secondsLeft >= 0): "3 of 46 parts · 4.0 of
// 92.1 MB · 00:07 left".
QString importProgressText(std::int64_t partsDone, std::int64_t partsToSend, std::int64_t bytesSent,
                           std::int64_t bytesToSend, double secondsLeft);

// The time left as the progress lines show it: "00:07 left", "1:02:03 left".
QString timeLeftText(double seconds);

// Bytes as the progress lines count them: "24.0" (MB of 2^20 bytes).
QString megabytes(std::int64_t bytes);

// The window's title during a split: "42% — Halvorix", or "Splitting — Halvorix" without a
// total (share < 0).
QString progressTitle(double share);

}  // namespace halvorix::gui
