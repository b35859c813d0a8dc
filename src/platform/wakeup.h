#pragma once

namespace halvorix::platform {

// A descriptor that turns readable for good once `signal` is called, so that whoever waits for
// input beside it (readwait.h) wakes at once, however many wait and whenever they start.
//
// `signal` may be called from any thread and from a signal handler: it writes to the descriptor
// and leaves errno as it was. Linux uses an eventfd, other POSIX systems a pipe; Windows has no
// descriptor a wait can take (descriptor() is -1), and waiters look at their flag in turns.
class WakeUp {
 public:
  WakeUp() noexcept;
  ~WakeUp();
  WakeUp(const WakeUp&) = delete;
  WakeUp& operator=(const WakeUp&) = delete;

  void signal() noexcept;
  // Readable once signalled; -1 when the system gave none.
  int descriptor() const noexcept { return readFd_; }

 private:
  int readFd_ = -1;
  int writeFd_ = -1;
};

}  // namespace halvorix::platform
