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

// The window's title during a split: "42% — Halvorix", or "Splitting — Halvorix" without a
// total (share < 0).
QString progressTitle(double share);

}  // namespace halvorix::gui
