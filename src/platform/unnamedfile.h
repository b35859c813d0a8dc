#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace halvorix::platform {

// A file with no name, read and written at given offsets, that the system removes when it is
// closed or the process ends: Linux's O_TMPFILE, elsewhere a file made by mkstemp and removed at
// once, on Windows one opened to be deleted on close.
class UnnamedFile {
 public:
  UnnamedFile() = default;
  ~UnnamedFile();
  UnnamedFile(const UnnamedFile&) = delete;
  UnnamedFile& operator=(const UnnamedFile&) = delete;

  // Makes the file in `folder`, or when it is empty in the system's temporary folder ($TMPDIR or
  // /tmp; Windows' own), which `folder` is then set to, for messages. False with errno set when
  // the file cannot be made.
  bool create(std::string& folder) noexcept;
  bool isOpen() const noexcept { return fd_ >= 0; }

  // Writes or reads `len` bytes at `offset`, again after a short or interrupted call: 0, or the
  // errno of the call that failed (a read past the end fails with EIO).
  int writeAt(const char* data, std::size_t len, std::int64_t offset) noexcept;
  int readAt(char* data, std::size_t len, std::int64_t offset) const noexcept;

 private:
  int fd_ = -1;
};

}  // namespace halvorix::platform
