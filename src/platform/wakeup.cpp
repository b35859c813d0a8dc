#include "platform/wakeup.h"

#include "platform/osflavour.h"

#if HALVORIX_OS_LINUX
#include <sys/eventfd.h>
#include <unistd.h>
#elif HALVORIX_OS_POSIX
#include <fcntl.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdint>

namespace halvorix::platform {

#if HALVORIX_OS_LINUX

WakeUp::WakeUp() noexcept : readFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), writeFd_(readFd_) {}

WakeUp::~WakeUp() {
  if (readFd_ >= 0) ::close(readFd_);
}

void WakeUp::signal() noexcept {
  if (writeFd_ < 0) return;
  // Fails only when the counter is full, and it is readable then anyway.
  const int savedErrno = errno;
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = ::write(writeFd_, &one, sizeof one);
  errno = savedErrno;
}

#elif HALVORIX_OS_POSIX

namespace {

bool closeOnExecNonBlocking(int fd) {
  const int fdFlags = ::fcntl(fd, F_GETFD);
  const int flFlags = ::fcntl(fd, F_GETFL);
  return fdFlags >= 0 && flFlags >= 0 && ::fcntl(fd, F_SETFD, fdFlags | FD_CLOEXEC) == 0 &&
         ::fcntl(fd, F_SETFL, flFlags | O_NONBLOCK) == 0;
}

}  // namespace

WakeUp::WakeUp() noexcept {
  int fds[2];
  if (::pipe(fds) != 0) return;
  if (!closeOnExecNonBlocking(fds[0]) || !closeOnExecNonBlocking(fds[1])) {
    ::close(fds[0]);
    ::close(fds[1]);
    return;
  }
  readFd_ = fds[0];
  writeFd_ = fds[1];
}

WakeUp::~WakeUp() {
  if (readFd_ >= 0) ::close(readFd_);
  if (writeFd_ >= 0) ::close(writeFd_);
}

void WakeUp::signal() noexcept {
  if (writeFd_ < 0) return;
  // One byte is enough: nobody reads it, so the pipe stays readable. A full pipe is readable too.
  const int savedErrno = errno;
  const char one = 1;
  [[maybe_unused]] const ssize_t n = ::write(writeFd_, &one, 1);
  errno = savedErrno;
}

#else

WakeUp::WakeUp() noexcept = default;
WakeUp::~WakeUp() = default;
void WakeUp::signal() noexcept {}

#endif

}  // namespace halvorix::platform
