#include "cli/progressbar.h"

#include <algorithm>
#include <string>

namespace halvorix::cli {

void ProgressBar::update(std::int64_t current, std::int64_t total) {
  const auto now = std::chrono::steady_clock::now();
  if (drawn_ && now - lastDraw_ < std::chrono::milliseconds(200)) return;
  lastDraw_ = now;
  drawn_ = true;
  const double share =
      total > 0 ? std::clamp(static_cast<double>(current) / static_cast<double>(total), 0.0, 1.0)
                : 1.0;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  const double mbPerSecond = seconds > 0 ? static_cast<double>(current) / 1048576.0 / seconds : 0;
  constexpr int width = 30;
  const int filled = static_cast<int>(share * width);
  std::string bar(static_cast<std::size_t>(filled), '#');
  bar.resize(width, '-');
  char left[32] = "--:--";
  if (share > 0 && seconds > 0.5) {
    const auto rest = static_cast<long>(seconds / share - seconds);
    std::snprintf(left, sizeof left, "%02ld:%02ld", rest / 60, rest % 60);
  }
  std::fprintf(out_, "\r[%s] %5.1f%%  %8.1f MB/s  %s left ", bar.c_str(), share * 100.0,
               mbPerSecond, left);
  std::fflush(out_);
}

void ProgressBar::finish() {
  if (!drawn_) return;
  std::fputs("\n", out_);
  std::fflush(out_);
}

}  // namespace halvorix::cli
