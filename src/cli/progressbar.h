#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>

namespace halvorix::cli {

// A one-line progress bar on a terminal: percent, throughput and time left, redrawn at most five
// times a second.
class ProgressBar {
 public:
  explicit ProgressBar(std::FILE* out) : out_(out), start_(std::chrono::steady_clock::now()) {}

  void update(std::int64_t current, std::int64_t total);
  // Ends the bar's line.
  void finish();

 private:
  std::FILE* out_;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point lastDraw_{};
  bool drawn_ = false;
};

}  // namespace halvorix::cli
