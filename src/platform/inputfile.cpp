/*
 * Opens inputs for reading and tells what they are. openInput and standardInput both end in
 * describe, which asks about the descriptor already open, not the path, so kind and size belong to
 * the file that will be read. A Windows folder is the exception: it is recognised by path and
 * yields a kind without a descriptor.
 */
#include "platform/inputfile.h"

#include "platform/osflavour.h"

#include <fcntl.h>
#include <sys/stat.h>
#if HALVORIX_OS_WINDOWS
#include <io.h>
#else
#include <unistd.h>
#endif

#include <cerrno>

#include "platform/files.h"
#include "platform/widepath.h"

namespace halvorix::platform {

namespace {

// A failed stat still hands back the descriptor, as a Stream of size 0.
OpenedInput describe(int fd) {
  OpenedInput in;
  in.fd = fd;
#if HALVORIX_OS_WINDOWS
  struct _stat64 st {};
  if (::_fstat64(fd, &st) != 0) return in;
  if ((st.st_mode & _S_IFMT) == _S_IFDIR) in.kind = InputKind::Directory;
  if ((st.st_mode & _S_IFMT) == _S_IFREG) in.kind = InputKind::Regular;
#else
  struct stat st {};
  if (::fstat(fd, &st) != 0) return in;
  if (S_ISDIR(st.st_mode)) in.kind = InputKind::Directory;
  if (S_ISREG(st.st_mode)) in.kind = InputKind::Regular;
#endif
  if (in.kind == InputKind::Regular) in.size = static_cast<std::int64_t>(st.st_size);
  return in;
}

}  // namespace

OpenedInput openInput(const std::string& path, bool waitLater) noexcept {
#if HALVORIX_OS_WINDOWS
  // A folder cannot be opened as a file on Windows: told apart by its attributes.
  struct _stat64 st {};
  const std::wstring wide = widePath(path);
  if (::_wstat64(wide.c_str(), &st) == 0 && (st.st_mode & _S_IFMT) == _S_IFDIR) {
    // fd stays -1 here, while on POSIX a folder opens and comes back with a live descriptor.
    OpenedInput in;
    in.kind = InputKind::Directory;
    return in;
  }
  (void)waitLater;
  const int fd = ::_wopen(wide.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  if (fd < 0) return {};
  return describe(fd);
#else
  // Opening a FIFO waits for a writer unless it is opened non-blocking.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (waitLater ? O_NONBLOCK : 0));
  if (fd < 0) return {};
  OpenedInput in = describe(fd);
  if (!waitLater) return in;
  const int status = ::fcntl(fd, F_GETFL);
  // Clears just the non-blocking bit, so that later reads block again.
  if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
    // closeFile may change errno, and the caller needs the one from fcntl.
    const int e = errno;
    closeFile(fd);
    errno = e;
    return {};
  }
  return in;
#endif
}

OpenedInput standardInput() noexcept {
#if HALVORIX_OS_WINDOWS
  ::_setmode(0, _O_BINARY);
#endif
  return describe(0);
}

}  // namespace halvorix::platform
