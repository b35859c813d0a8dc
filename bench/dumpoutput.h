#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "errors/error.h"

namespace halvorix::bench {

// The generated dump's way to its file descriptor: text gathered in one buffer and written once it
// holds 1 MiB. After a failed write nothing more is written, and error() tells why.
class DumpOutput {
 public:
  explicit DumpOutput(int fd, std::size_t reserve) : fd_(fd) { out_.reserve(threshold + reserve); }

  std::uint64_t written() const { return flushed_ + out_.size(); }
  const MaybeError& error() const { return err_; }
  bool ok() const { return err_ == std::nullopt; }

  void put(std::string_view s) {
    out_.append(s);
    if (out_.size() >= threshold) flush();
  }

  void flush() {
    std::size_t done = 0;
    while (done < out_.size() && err_ == std::nullopt) {
      const ssize_t n = ::write(fd_, out_.data() + done, out_.size() - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        err_ = Error(std::string("write: ") + std::strerror(errno));
        break;
      }
      done += static_cast<std::size_t>(n);
    }
    flushed_ += done;
    out_.clear();
  }

 private:
  static constexpr std::size_t threshold = 1024 * 1024;

  int fd_;
  std::string out_;  // unwritten output
  std::uint64_t flushed_ = 0;
  MaybeError err_;
};

}  // namespace halvorix::bench
