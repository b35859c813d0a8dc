#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <string>

#include "core/split/platformerror.h"
#include "core/split/splitstatusport.h"
#include "runereader/bytesource.h"

namespace halvorix::core {

// The dump as a byte source that counts the bytes it has delivered. It owns the file descriptor.
// A cancel request ends the input with ErrorCanceled at the next read, so that a run stops within
// one read also in the middle of a long statement.
class countingReader final : public runereader::ByteSource {
 public:
  countingReader(int fd, std::string path, const std::atomic<bool>* canceled = nullptr)
      : fd_(fd), path_(std::move(path)), canceled_(canceled) {}
  ~countingReader() override {
    if (fd_ >= 0) ::close(fd_);
  }
  countingReader(const countingReader&) = delete;
  countingReader& operator=(const countingReader&) = delete;

  runereader::ReadResult ReadSome(char* buf, std::size_t len) override {
    if (canceled_ != nullptr && canceled_->load(std::memory_order_relaxed)) {
      return {0, ErrorCanceled};
    }
    for (;;) {
      const ssize_t n = ::read(fd_, buf, len);
      if (n >= 0) {
        read += n;
        return {static_cast<std::size_t>(n), std::nullopt};
      }
      if (errno != EINTR) return {0, platformError("read", path_)};
    }
  }

  // Bytes delivered so far.
  std::int64_t read = 0;

 private:
  int fd_;
  std::string path_;
  const std::atomic<bool>* canceled_;
};

}  // namespace halvorix::core
