#include "core/input/cancelflag.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "errors/commonerrors.h"

namespace halvorix::input {

static_assert(std::atomic<bool>::is_always_lock_free, "request() must be safe in a signal handler");

CancelFlag::CancelFlag() noexcept : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

CancelFlag::~CancelFlag() {
  if (fd_ >= 0) ::close(fd_);
}

void CancelFlag::request() noexcept {
  requested_.store(true, std::memory_order_relaxed);
  if (fd_ < 0) return;
  // Fails only when the counter is full, and it is readable then anyway. A signal handler must
  // leave errno as the code it interrupted had it.
  const int savedErrno = errno;
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = ::write(fd_, &one, sizeof one);
  errno = savedErrno;
}

MaybeError CancelFlag::check(const CancelFlag* flag) {
  if (flag != nullptr && flag->requested()) return canceledError;
  return std::nullopt;
}

}  // namespace halvorix::input
