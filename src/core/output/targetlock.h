#pragma once

#include <memory>
#include <string>

#include "errors/error.h"

namespace halvorix::output {

// Keeps a second run from writing into a target directory that a run is still writing: an
// exclusive flock(2) on a lock file in the directory, held for the run and released (and the file
// removed) when the lock is destroyed. The kernel releases it when the process ends, so a crashed
// run never blocks the next one.
class TargetLock {
 public:
  // The lock file's name in the target directory.
  static constexpr const char* fileName = ".halvorix-split.lock";

  // Takes the lock of directory `dir` (which exists), or fails at once if a run holds it.
  [[nodiscard]] static Result<std::unique_ptr<TargetLock>> acquire(const std::string& dir);
  ~TargetLock();
  TargetLock(const TargetLock&) = delete;
  TargetLock& operator=(const TargetLock&) = delete;

 private:
  TargetLock(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}

  int fd_;
  std::string path_;
};

}  // namespace halvorix::output
