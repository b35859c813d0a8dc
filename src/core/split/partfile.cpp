/*
 * Gathers small writes in one buffer and hands them to the descriptor in blocks. create or
 * reopenAtEnd must come first; write then fills the buffer, flush empties it, and close writes the
 * rest. The first failure stays in err_, so that later writes return it without touching the file
 * again.
 */
#include "core/split/partfile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/split/platformerror.h"

namespace halvorix::core {

// Drops the error of this last flush; only a caller that calls close() itself learns of it.
partFile::~partFile() {
  if (fd_ >= 0) (void)close();
}

MaybeError partFile::create(const std::string& path) {
  if (fd_ >= 0) (void)close();
  path_ = path;
  err_.reset();
  used_ = 0;
  written_ = 0;
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd_ < 0) return platformError("open", path);
  if (!buf_) buf_.reset(new char[writeBufferSize]);
  return std::nullopt;
}

MaybeError partFile::reopenAtEnd(const std::string& path, std::int64_t backBy) {
  if (fd_ >= 0) (void)close();
  path_ = path;
  err_.reset();
  used_ = 0;
  written_ = 0;
  fd_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd_ < 0) return platformError("open", path);
  if (::lseek(fd_, -static_cast<off_t>(backBy), SEEK_END) < 0) {
    err_ = platformError("seek", path);
    (void)close();
    return err_;
  }
  if (!buf_) buf_.reset(new char[writeBufferSize]);
  return std::nullopt;
}

MaybeError partFile::writeAll(const char* data, std::size_t n) {
  err_ = core::writeAll(fd_, std::string_view(data, n), path_);
  return err_;
}

MaybeError partFile::flush() {
  if (err_) return err_;
  const std::size_t n = used_;
  used_ = 0;
  return writeAll(buf_.get(), n);
}

MaybeError partFile::write(std::string_view data) {
  if (err_) return err_;
  if (fd_ < 0) return Error("write " + path_ + ": file is not open");
  written_ += data.size();
  if (used_ + data.size() <= writeBufferSize) {
    std::memcpy(buf_.get() + used_, data.data(), data.size());
    used_ += data.size();
    return std::nullopt;
  }
  // The buffer goes first, which keeps the bytes in order. With 65,000 bytes held, 600 more pass
  // the limit of 65,536: the 65,000 are written and the 600 start the buffer anew, while 70,000
  // more would go straight to the file.
  if (auto err = flush()) return err;
  if (data.size() >= writeBufferSize) return writeAll(data.data(), data.size());
  std::memcpy(buf_.get(), data.data(), data.size());
  used_ = data.size();
  return std::nullopt;
}

MaybeError partFile::close() {
  if (fd_ < 0) return std::nullopt;
  MaybeError err = flush();
  if (::close(fd_) != 0 && !err) err = platformError("close", path_);
  fd_ = -1;
  return err;
}

}  // namespace halvorix::core
