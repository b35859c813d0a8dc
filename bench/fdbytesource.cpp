/*
 * Wraps read(2): a call interrupted by a signal is repeated, end of file comes back as 0 bytes
 * without an error.
 */
#include "bench/fdbytesource.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace halvorix::bench {

input::ReadResult FdByteSource::readSome(char* buf, std::size_t len) {
  for (;;) {
    const ssize_t n = ::read(fd_, buf, len);
    if (n >= 0) return {static_cast<std::size_t>(n), std::nullopt};
    if (errno != EINTR) return {0, Error(std::string("read: ") + std::strerror(errno))};
  }
}

}  // namespace halvorix::bench
