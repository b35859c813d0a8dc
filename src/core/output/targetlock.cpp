#include "core/output/targetlock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "errors/systemerror.h"

namespace halvorix::output {

Result<std::unique_ptr<TargetLock>> TargetLock::acquire(const std::string& dir, int folder) {
  // A descriptor of its own, so that the file is removed from this directory at the end also when
  // its path leads elsewhere by then.
  const int at = folder >= 0 ? ::fcntl(folder, F_DUPFD_CLOEXEC, 0)
                             : ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (at < 0) return targetFolderError("write to", dir);
  const auto fail = [at](Error err) {
    ::close(at);
    return err;
  };
  for (;;) {
    // A link would have the lock made where it points; a FIFO would wait for a writer.
    const int fd =
        ::openat(at, fileName, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    struct stat held {};
    if (fd < 0 && errno != ELOOP) return fail(targetFolderError("write to", dir));
    if (fd < 0 || ::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
      if (fd >= 0) ::close(fd);
      return fail(Error(Errc::Io, dir + "/" + fileName +
                                      " is not a plain file, and no split made it: move it "
                                      "away, or choose another target folder"));
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int e = errno;
      ::close(fd);
      if (e == EWOULDBLOCK) {
        return fail(Error(Errc::TargetBusy, "another split is writing into " + dir +
                                                " right now: wait until it has ended, or choose "
                                                "another target folder"));
      }
      return fail(targetFolderError("write to", dir, e));
    }
    // The run before may have removed the file between our open and our lock: then the lock is
    // on a file nobody else will find, and it is taken again on the file that is there now.
    struct stat named {};
    if (::fstatat(at, fileName, &named, AT_SYMLINK_NOFOLLOW) == 0 && held.st_ino == named.st_ino &&
        held.st_dev == named.st_dev) {
      return std::unique_ptr<TargetLock>(new TargetLock(fd, at));
    }
    ::close(fd);
  }
}

TargetLock::~TargetLock() {
  // Removed while still held, so that no other run locks the file that is going away.
  ::unlinkat(folder_, fileName, 0);
  ::close(fd_);
  ::close(folder_);
}

}  // namespace halvorix::output
