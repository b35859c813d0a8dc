#pragma once

#include <cstddef>

#include "runereader/bytesource.h"

namespace halvorix::bench {

// A byte source over an open POSIX file descriptor, which it does not own. One read(2) per call.
class FdByteSource final : public runereader::ByteSource {
 public:
  explicit FdByteSource(int fd) : fd_(fd) {}
  runereader::ReadResult ReadSome(char* buf, std::size_t len) override;

 private:
  int fd_;
};

}  // namespace halvorix::bench
