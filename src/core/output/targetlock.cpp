#include "core/output/targetlock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "errors/systemerror.h"

namespace halvorix::output {

Result<std::unique_ptr<TargetLock>> TargetLock::acquire(const std::string& dir) {
  const std::string path = dir + "/" + fileName;
  for (;;) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return targetFolderError("write to", dir);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int e = errno;
      ::close(fd);
      if (e == EWOULDBLOCK) {
        return Error("another split is writing into " + dir +
                     " right now: wait until it has ended, or choose another target directory");
      }
      return targetFolderError("write to", dir, e);
    }
    // The run before may have removed the file between our open and our lock: then the lock is
    // on a file nobody else will find, and it is taken again on the file that is there now.
    struct stat held {
    }, named{};
    if (::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 &&
        held.st_ino == named.st_ino && held.st_dev == named.st_dev) {
      return std::unique_ptr<TargetLock>(new TargetLock(fd, path));
    }
    ::close(fd);
  }
}

TargetLock::~TargetLock() {
  // Removed while still held, so that no other run locks the file that is going away.
  ::unlink(path_.c_str());
  ::close(fd_);
}

}  // namespace halvorix::output
