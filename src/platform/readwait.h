#pragma once

#include <cstddef>
#include <cstdint>

namespace halvorix::platform {

// What a wait for input ended with.
enum class ReadWait {
  Readable,  // bytes, the end, or a failure that the next read tells
  WokenUp,   // the wake-up descriptor turned readable
  TimedOut,  // nothing within the time given; also an interrupted wait
  Failed,    // the wait itself failed: errno tells why
};

// Waits until `fd` has input (or its end) or `wakeFd` turns readable, at most `timeoutMs`
// milliseconds (-1: no limit). `wakeFd` may be -1. Where input cannot be waited for (Windows),
// returns Readable at once and the read that follows blocks.
ReadWait awaitReadable(int fd, int wakeFd, int timeoutMs) noexcept;

// Reads what is there now without waiting for more (Linux's preadv2 with RWF_NOWAIT): the count,
// or -1 with errno EAGAIN when nothing is, or EOPNOTSUPP where such reads do not exist.
std::int64_t readNowait(int fd, char* buf, std::size_t len) noexcept;

}  // namespace halvorix::platform
