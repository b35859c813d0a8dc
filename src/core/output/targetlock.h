#pragma once

#include <memory>
#include <string>

#include "errors/error.h"

namespace halvorix::output {

// Keeps a second run from writing into a target directory that a run is still writing: an
// exclusive lock (flock(2), Windows' LockFileEx) on a lock file in the directory, held for the run
// and released (and the file removed) when the lock is destroyed. The kernel releases it when the
// process ends, so a crashed run never blocks the next one.
class TargetLock {
 public:
  // The lock file's name in the target directory.
  static constexpr const char* fileName = ".halvorix-split.lock";

  // Takes the lock of directory `dir` (which exists), or fails at once if a run holds it. With
  // `folder`, the directory's descriptor, the lock file is found there. The lock file is never
  // made or opened through a link, nor is anything but a plain file taken for it.
  [[nodiscard]] static Result<std::unique_ptr<TargetLock>> acquire(const std::string& dir,
                                                                   int folder = -1);
  ~TargetLock();
  TargetLock(const TargetLock&) = delete;
  TargetLock& operator=(const TargetLock&) = delete;

 private:
  TargetLock(int fd, int folder) : fd_(fd), folder_(folder) {}

  int fd_;
  int folder_;  // the directory, a descriptor of the lock's own
};

}  // namespace halvorix::output
