/*
 * Flushes a file already written, named by its path, to disk through a descriptor of its own.
 */
#include "core/output/syncfile.h"

#include <fcntl.h>
#include <unistd.h>

#include "errors/systemerror.h"

namespace halvorix::output {

MaybeError syncFile(const std::string& path) {
  // O_NOFOLLOW makes a symbolic link fail; O_NONBLOCK keeps the open from waiting on a FIFO.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return fileError("write", path);
  const int e = syncFully(fd);
  ::close(fd);
  if (e != 0) return fileError("write", path, e);
  return std::nullopt;
}

}  // namespace halvorix::output
