#include "core/output/targetlock.h"

#include <cerrno>

#include "errors/systemerror.h"
#include "platform/files.h"

namespace halvorix::output {

Result<std::unique_ptr<TargetLock>> TargetLock::acquire(const std::string& dir, int folder) {
  // A descriptor of its own, so that the file is removed from this directory at the end also when
  // its path leads elsewhere by then.
  const int at = folder >= 0 ? platform::duplicateFolder(folder) : platform::openFolder(dir);
  if (at < 0) return targetFolderError("write to", dir);
  const auto fail = [at](Error err) {
    platform::closeFolder(at);
    return err;
  };
  for (;;) {
    // A link would have the lock made where it points; a FIFO would wait for a writer.
    const int fd = platform::openIn(
        at, fileName,
        platform::readWrite | platform::create | platform::noFollow | platform::dontWait, 0600);
    platform::FileStatus held;
    if (fd < 0 && errno != ELOOP) return fail(targetFolderError("write to", dir));
    if (fd < 0 || platform::statusOf(fd, held) != 0 || held.kind != platform::FileKind::Regular) {
      if (fd >= 0) platform::closeFile(fd);
      return fail(Error(Errc::Io, dir + "/" + fileName +
                                      " is not a plain file, and no split made it: move it "
                                      "away, or choose another target folder"));
    }
    if (const int e = platform::lockExclusive(fd)) {
      platform::closeFile(fd);
      if (e == EWOULDBLOCK) {
        return fail(Error(Errc::TargetBusy, "another split is writing into " + dir +
                                                " right now: wait until it has ended, or choose "
                                                "another target folder"));
      }
      return fail(targetFolderError("write to", dir, e));
    }
    // The run before may have removed the file between our open and our lock: then the lock is
    // on a file nobody else will find, and it is taken again on the file that is there now.
    platform::FileStatus named;
    if (platform::statusIn(at, fileName, named) == 0 && held.sameFileAs(named)) {
      return std::unique_ptr<TargetLock>(new TargetLock(fd, at));
    }
    platform::closeFile(fd);
  }
}

TargetLock::~TargetLock() {
  // Removed while still held, so that no other run locks the file that is going away.
  platform::removeIn(folder_, fileName);
  platform::closeFile(fd_);
  platform::closeFolder(folder_);
}

}  // namespace halvorix::output
