#pragma once

#include <cstddef>

#include "core/input/bytesource.h"

namespace halvorix::bench {

// A byte source over an open POSIX file descriptor, which it does not own. One read(2) per call.
class FdByteSource final : public input::ByteSource {
 public:
  explicit FdByteSource(int fd) : fd_(fd) {}
  input::ReadResult readSome(char* buf, std::size_t len) override;

 private:
  int fd_;
};

}  // namespace halvorix::bench
