/*
 * Records the request to stop and turns it into the error that ends a read.
 */
#include "core/input/cancelflag.h"

#include "errors/commonerrors.h"

namespace halvorix::input {

static_assert(std::atomic<bool>::is_always_lock_free, "request() must be safe in a signal handler");

void CancelFlag::request() noexcept {
  // The flag goes first, so that no waiter is woken before it is stored.
  requested_.store(true, std::memory_order_relaxed);
  wakeUp_.signal();
}

MaybeError CancelFlag::check(const CancelFlag* flag) {
  if (flag != nullptr && flag->requested()) return canceledError;
  return std::nullopt;
}

}  // namespace halvorix::input
