/*
 * Waits with poll on the input and an optional wake-up descriptor, and offers a read that returns
 * at once where Linux has one.
 */
#include "platform/readwait.h"

#include "platform/osflavour.h"

#if HALVORIX_OS_WINDOWS
#include <io.h>
#else
#include <poll.h>
#include <sys/uio.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <climits>

namespace halvorix::platform {

#if HALVORIX_OS_WINDOWS

ReadWait awaitReadable(int, int, int) noexcept { return ReadWait::Readable; }

#else

ReadWait awaitReadable(int fd, int wakeFd, int timeoutMs) noexcept {
  pollfd fds[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
  const nfds_t count = wakeFd >= 0 ? 2 : 1;
  const int ready = ::poll(fds, count, timeoutMs);
  // An interrupted wait counts as a timeout, so the caller can simply wait again.
  if (ready < 0) return errno == EINTR || errno == EAGAIN ? ReadWait::TimedOut : ReadWait::Failed;
  if (ready == 0) return ReadWait::TimedOut;
  // Checked before the input, so a wake-up wins when both are ready.
  if (count == 2 && fds[1].revents != 0) return ReadWait::WokenUp;
  return ReadWait::Readable;
}

#endif

#if HALVORIX_OS_LINUX

std::int64_t readNowait(int fd, char* buf, std::size_t len) noexcept {
  iovec block{buf, len};
  // Offset -1 reads at the file's current position and advances it.
  return ::preadv2(fd, &block, 1, -1, RWF_NOWAIT);
}

#else

std::int64_t readNowait(int, char*, std::size_t) noexcept {
  errno = EOPNOTSUPP;
  return -1;
}

#endif

}  // namespace halvorix::platform
