/*
 * Draws a one-line progress display that rewrites itself in place. `update` stores the latest
 * count and, at most every 200 ms, hands over to `draw`, which works out rate and time left and
 * has `progressLine`, or `readLine` when the total is unknown, build text that fits the columns.
 * `clear` makes room for other output, and `finish` ends the line, so it comes last.
 */
#include "cli/progressbar.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "platform/console.h"

namespace halvorix::cli {

namespace {

// Wider bars tell nothing more; narrower ones can no longer be read as a bar.
constexpr int widestBar = 50;
constexpr int narrowestBar = 10;
// Columns a line leaves free at its end: the terminal echoes Ctrl-C there as «^C», which must not
// wrap and push the bar onto a line of its own.
constexpr int columnsLeftFree = 3;

}  // namespace

// Tries the full tail, then speed alone, then none, until the bar gets 10 columns. At 80 columns,
// room is 77 and the full tail leaves 77 - 3 - 6 - 25 = 43; at 40 it would leave 3, so the time is
// dropped and the bar gets 15.
std::string progressLine(double share, double mbPerSecond, double secondsLeft, int columns) {
  // Keeps `filled` between 0 and `width`, so that `resize` only pads.
  share = std::clamp(share, 0.0, 1.0);
  char text[64];
  std::snprintf(text, sizeof text, "%5.1f%%", share * 100.0);
  const std::string percent = text;
  std::snprintf(text, sizeof text, "  %6.1f MB/s", mbPerSecond);
  const std::string speed = text;
  std::string left = "  --:-- left";
  if (secondsLeft >= 0) {
    // Minutes are not split into hours: 3700 seconds show as 61:40.
    const auto seconds = static_cast<long>(secondsLeft);
    std::snprintf(text, sizeof text, "  %02ld:%02ld left", seconds / 60, seconds % 60);
    left = text;
  }
  const int room = columns - columnsLeftFree;
  // "[" bar "] " percent tail
  auto barWidth = [&](const std::string& tail) {
    return room - 3 - static_cast<int>(percent.size() + tail.size());
  };
  for (const std::string& tail : {speed + left, speed, std::string()}) {
    const int width = std::min(barWidth(tail), widestBar);
    if (width >= narrowestBar) {
      const auto filled = static_cast<std::size_t>(share * width);
      std::string bar(filled, '#');
      bar.resize(static_cast<std::size_t>(width), '-');
      return "[" + bar + "] " + percent + tail;
    }
  }
  return static_cast<int>(percent.size()) <= room ? percent : std::string();
}

std::string readLine(std::int64_t bytes, double mbPerSecond, int columns) {
  char text[64];
  std::snprintf(text, sizeof text, "%.1f MB read", static_cast<double>(bytes) / 1048576.0);
  const std::string read = text;
  std::snprintf(text, sizeof text, "  %6.1f MB/s", mbPerSecond);
  const std::string speed = text;
  // Raised to 0 before the cast, as a negative number would become a huge unsigned room.
  const auto room = static_cast<std::size_t>(std::max(columns - columnsLeftFree, 0));
  if (read.size() + speed.size() <= room) return read + speed;
  return read.size() <= room ? read : std::string();
}

int terminalColumns(std::FILE* out) {
  if (const int width = platform::terminalWidth(out); width > 0) return width;
  if (const char* columns = std::getenv("COLUMNS")) {
    // Text that does not start with a number gives 0 and falls through to 80.
    const int value = std::atoi(columns);
    if (value > 0) return value;
  }
  return 80;
}

ProgressBar::ProgressBar(std::FILE* out)
    : ProgressBar(out, [out] { return terminalColumns(out); }) {}

// The width is a function asked at each draw, so a resized terminal is followed.
ProgressBar::ProgressBar(std::FILE* out, std::function<int()> columns)
    : out_(out), columns_(std::move(columns)), start_(std::chrono::steady_clock::now()) {}

void ProgressBar::update(std::int64_t current, std::int64_t total) {
  const auto now = std::chrono::steady_clock::now();
  // Stored before the early return, so `finish` has the last count even if it was never drawn.
  lastCurrent_ = current;
  totalKnown_ = total >= 0;
  if (drawn_ && now - lastDraw_ < std::chrono::milliseconds(200)) return;
  // An empty total counts as done; for a negative one `draw` ignores the share.
  const double share = total > 0 ? static_cast<double>(current) / static_cast<double>(total) : 1.0;
  draw(share, now, current);
}

void ProgressBar::clear() {
  if (!drawn_) return;
  std::fputs("\r\033[K", out_);
  std::fflush(out_);
  // Also lets the next `update` draw at once, whatever the 200 ms say.
  drawn_ = false;
}

void ProgressBar::finish(bool complete) {
  if (complete) draw(1.0, std::chrono::steady_clock::now(), lastCurrent_);
  if (!drawn_) return;
  std::fputs("\n", out_);
  std::fflush(out_);
}

void ProgressBar::draw(double share, std::chrono::steady_clock::time_point now,
                       std::int64_t current) {
  lastDraw_ = now;
  drawn_ = true;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  // The average since construction, not the momentary rate.
  const double mbPerSecond = seconds > 0 ? static_cast<double>(current) / 1048576.0 / seconds : 0;
  if (!totalKnown_) {
    std::fprintf(out_, "\r%s\033[K", readLine(current, mbPerSecond, columns_()).c_str());
    std::fflush(out_);
    return;
  }
  double secondsLeft = -1;  // unknown until the rate has settled a little
  if (share >= 1.0) {
    secondsLeft = 0;
  } else if (share > 0 && seconds > 0.5) {
    // Assumes the average pace holds: 30 s at a quarter done gives 120 - 30 = 90 s left.
    secondsLeft = seconds / share - seconds;
  }
  // "\033[K" clears what a longer line drawn before left behind.
  std::fprintf(out_, "\r%s\033[K",
               progressLine(share, mbPerSecond, secondsLeft, columns_()).c_str());
  std::fflush(out_);
}

}  // namespace halvorix::cli
