#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace halvorix::cli {

// A one-line progress bar on a terminal: percent, throughput and time left, redrawn at most five
// times a second and as wide as the terminal is at each redraw. Without a total (a dump read from
// a pipe) it shows the bytes read and the throughput instead.
class ProgressBar {
 public:
  // Draws on out, a terminal whose width is asked anew before every redraw.
  explicit ProgressBar(std::FILE* out);
  // Draws on out as if it were columns() wide.
  ProgressBar(std::FILE* out, std::function<int()> columns);

  // total < 0: not known.
  void update(std::int64_t current, std::int64_t total);
  // Takes the bar's line away, so that a line of text can be printed in its place; the next update
  // draws the bar again at once.
  void clear();
  // Ends the bar's line. A complete run is drawn at 100 % first: the last update before the end
  // has usually been skipped as too soon after the one before.
  void finish(bool complete);

 private:
  void draw(double share, std::chrono::steady_clock::time_point now, std::int64_t current);

  std::FILE* out_;
  std::function<int()> columns_;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point lastDraw_{};
  std::int64_t lastCurrent_ = 0;
  bool totalKnown_ = true;
  bool drawn_ = false;
};

// The bar's line for a terminal `columns` wide, at most columns - 1 characters so that the cursor
// never wraps: "[####------]  42.0%   812.3 MB/s  00:07 left". The bar takes the room that is left,
// up to 50 characters; where that is less than 10, the time left goes first, then the speed, then
// the bar. The percentage stays while it fits at all.
// secondsLeft < 0 means not known yet ("--:--").
std::string progressLine(double share, double mbPerSecond, double secondsLeft, int columns);

// The line shown when the total is not known: "812.3 MB read   45.6 MB/s", the speed left out
// where it does not fit in columns - 1 characters.
std::string readLine(std::int64_t bytes, double mbPerSecond, int columns);

// The width of the terminal behind out; COLUMNS, or 80, when it cannot be asked.
int terminalColumns(std::FILE* out);

}  // namespace halvorix::cli
