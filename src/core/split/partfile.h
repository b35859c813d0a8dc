#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "errors/error.h"

namespace halvorix::core {

// A file written through one write buffer: the one door through which part files, finishing
// clauses and the readme are written. Creating truncates; permission bits 0666 less the umask.
// Unlike a plain buffered stream it reports every failed write, seek, flush or close, so that a
// full disk is never taken for success.
class partFile {
 public:
  // 64 KiB: splitting a 256 MiB dump at 2 MB took 0.56 s with 4 KiB blocks, 0.33 s with 64 KiB.
  static constexpr std::size_t writeBufferSize = 64 * 1024;

  partFile() = default;
  ~partFile();
  partFile(const partFile&) = delete;
  partFile& operator=(const partFile&) = delete;

  [[nodiscard]] MaybeError create(const std::string& path);
  // Opens an existing file to write over its last `backBy` bytes and on past its end.
  [[nodiscard]] MaybeError reopenAtEnd(const std::string& path, std::int64_t backBy);
  [[nodiscard]] MaybeError write(std::string_view data);
  // Bytes handed to `write` since the file was created or reopened.
  std::uint64_t bytesWritten() const noexcept { return written_; }
  // Writes what is buffered and closes the file; the first failure of the file is reported.
  [[nodiscard]] MaybeError close();

 private:
  [[nodiscard]] MaybeError flush();
  [[nodiscard]] MaybeError writeAll(const char* data, std::size_t n);

  int fd_ = -1;
  std::string path_;
  std::unique_ptr<char[]> buf_;
  std::size_t used_ = 0;
  std::uint64_t written_ = 0;
  MaybeError err_;  // the first write failure; every later write reports it again
};

}  // namespace halvorix::core
