#pragma once

#include <atomic>

#include "errors/error.h"
#include "platform/wakeup.h"

namespace halvorix::input {

// A run's request to stop, and a descriptor that wakes whoever waits for input once the request
// is made, so that a read of a stalled pipe ends at once instead of when the writer next writes.
//
// `request` may be called from any thread and from a signal handler: it stores an atomic flag and
// signals a wake-up descriptor, nothing else. The descriptor stays readable from then on, so every
// waiter wakes, however many there are and whenever they start to wait.
class CancelFlag {
 public:
  CancelFlag() noexcept = default;
  CancelFlag(const CancelFlag&) = delete;
  CancelFlag& operator=(const CancelFlag&) = delete;

  void request() noexcept;
  bool requested() const noexcept { return requested_.load(std::memory_order_relaxed); }
  // Readable once the request is made; -1 when the system gave no descriptor, and waiters then
  // look at `requested` every `pollInterval` milliseconds instead.
  int wakeFd() const noexcept { return wakeUp_.descriptor(); }
  static constexpr int pollInterval = 100;

  // The error that ends a read once the request is made (canceledError), or none. A reader
  // without a flag is never canceled.
  [[nodiscard]] static MaybeError check(const CancelFlag* flag);

 private:
  std::atomic<bool> requested_{false};
  platform::WakeUp wakeUp_;
};

}  // namespace halvorix::input
