#pragma once

#include <cstdint>
#include <string>

namespace halvorix::platform {

// What kind of file an input is.
enum class InputKind { Regular, Directory, Stream };

// An input file as opened: its descriptor (binary, not inherited by programs the process starts),
// its kind and, for a regular file, its size. fd is -1 and errno set when it cannot be opened.
struct OpenedInput {
  int fd = -1;
  InputKind kind = InputKind::Stream;
  std::int64_t size = 0;
};

// Opens `path` for reading. With `waitLater`, a FIFO is opened without waiting for its writer
// where the system can, and the caller waits before its first read (readwait.h), where a cancel
// can end the wait; reads block either way.
OpenedInput openInput(const std::string& path, bool waitLater) noexcept;

// The standard input, switched to binary reads where the system tells text from binary.
OpenedInput standardInput() noexcept;

// (closed with files.h's closeFile)

}  // namespace halvorix::platform
