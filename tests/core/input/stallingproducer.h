#pragma once

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace halvorix::test::testing {

// A producer that writes the start of a dump and then stalls with its end open, as a slow server
// behind «mariadb-dump | halvorix-split -» does: into a pipe, whose read end `path` names, or into
// the FIFO at `fifo`. It lets go after `holdFor` at most, so that a read a cancel cannot end shows
// as a slow test, not a hung one; nor does a reader that never comes hang it.
class StallingProducer {
 public:
  explicit StallingProducer(std::string start, std::string fifo = {},
                            std::chrono::milliseconds holdFor = std::chrono::seconds(5))
      : path_(std::move(fifo)) {
    std::signal(SIGPIPE, SIG_IGN);  // a reader that stops early must not end the test
    if (path_.empty()) {
      int fds[2] = {-1, -1};
      if (::pipe2(fds, O_CLOEXEC) == 0) {
        read_ = fds[0];
        write_ = fds[1];
        ::fcntl(write_, F_SETFL, O_NONBLOCK);
        path_ = "/dev/fd/" + std::to_string(read_);
      }
    } else {
      // Opened for reading too, so that opening waits for no reader.
      write_ = ::open(path_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    }
    thread_ = std::thread([this, start = std::move(start), holdFor] {
      std::string_view rest = start;
      while (!rest.empty() && !ended()) {
        pollfd p{write_, POLLOUT, 0};
        ::poll(&p, 1, 50);
        const ssize_t n = ::write(write_, rest.data(), rest.size());
        if (n > 0) rest.remove_prefix(static_cast<std::size_t>(n));
      }
      std::unique_lock lock(mu_);
      written_ = true;
      cv_.notify_all();
      cv_.wait_for(lock, holdFor, [this] { return ended_; });
      ::close(write_);
    });
  }
  ~StallingProducer() {
    end();
    thread_.join();
    if (read_ >= 0) ::close(read_);
  }
  StallingProducer(const StallingProducer&) = delete;
  StallingProducer& operator=(const StallingProducer&) = delete;

  // The pipe's read end as a path (what a shell's <(…) gives), or the FIFO.
  const std::string& path() const { return path_; }
  // Waits until the start is written, as far as the pipe holds it: the reader has the rest.
  void waitUntilWritten() {
    std::unique_lock lock(mu_);
    cv_.wait(lock, [this] { return written_; });
  }
  // The producer dies: the pipe ends.
  void end() {
    std::lock_guard lock(mu_);
    ended_ = true;
    cv_.notify_all();
  }

 private:
  bool ended() {
    std::lock_guard lock(mu_);
    return ended_;
  }

  std::string path_;
  int read_ = -1, write_ = -1;
  std::mutex mu_;
  std::condition_variable cv_;
  bool written_ = false, ended_ = false;
  std::thread thread_;
};

}  // namespace halvorix::test::testing
