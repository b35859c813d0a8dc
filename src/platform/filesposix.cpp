/*
 * Implements the file layer on POSIX systems as thin wrappers over descriptor calls, which resolve
 * a name relative to the folder's descriptor. atOf and systemFlags translate the arguments on the
 * way in, and describe turns a stat into a FileStatus on the way out, so that statusIn and
 * statusOf fill the same fields. No state is kept: a folder number is the descriptor itself, and
 * whoever opens or duplicates one has to give it to closeFolder.
 */
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <memory>

#include "platform/osflavour.h"

namespace halvorix::platform {

namespace {

// AT_FDCWD makes the *at calls resolve a relative name against the current directory, which is how
// a name becomes a plain path under noFolder.
int atOf(int folder) noexcept { return folder == noFolder ? AT_FDCWD : folder; }

int systemFlags(OpenFlags flags) noexcept {
  int f = O_CLOEXEC;
  // readWrite is tested first and so wins when writeOnly is set too. readOnly is 0 and cannot be
  // tested: it is what remains when neither bit is set.
  f |= (flags & readWrite) != 0 ? O_RDWR : (flags & writeOnly) != 0 ? O_WRONLY : O_RDONLY;
  if ((flags & create) != 0) f |= O_CREAT;
  if ((flags & exclusive) != 0) f |= O_EXCL;
  if ((flags & append) != 0) f |= O_APPEND;
  if ((flags & noFollow) != 0) f |= O_NOFOLLOW;
  if ((flags & dontWait) != 0) f |= O_NONBLOCK;
  return f;
}

void describe(const struct stat& st, FileStatus& status) noexcept {
  status.kind = S_ISREG(st.st_mode)   ? FileKind::Regular
                : S_ISDIR(st.st_mode) ? FileKind::Directory
                : S_ISLNK(st.st_mode) ? FileKind::Link
                                      : FileKind::Other;
  status.size = static_cast<std::int64_t>(st.st_size);
#if defined(__APPLE__)
  status.modifiedSeconds = st.st_mtimespec.tv_sec;
  status.modifiedNanoseconds = st.st_mtimespec.tv_nsec;
#else
  status.modifiedSeconds = st.st_mtim.tv_sec;
  status.modifiedNanoseconds = st.st_mtim.tv_nsec;
#endif
  status.device = static_cast<std::uint64_t>(st.st_dev);
  status.file = static_cast<std::uint64_t>(st.st_ino);
}

}  // namespace

int openFolder(const std::string& path) noexcept {
  return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

int duplicateFolder(int folder) noexcept { return ::fcntl(folder, F_DUPFD_CLOEXEC, 0); }

void closeFolder(int folder) noexcept {
  // Both noFolder (-100) and the -1 of a failed openFolder are negative, so closing either does
  // nothing.
  if (folder >= 0) ::close(folder);
}

int openIn(int folder, const char* name, OpenFlags flags, int mode) noexcept {
  return ::openat(atOf(folder), name, systemFlags(flags), static_cast<mode_t>(mode));
}

int statusIn(int folder, const char* name, FileStatus& status) noexcept {
  struct stat st {};
  if (::fstatat(atOf(folder), name, &st, AT_SYMLINK_NOFOLLOW) != 0) return -1;
  describe(st, status);
  return 0;
}

int statusOf(int fd, FileStatus& status) noexcept {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return -1;
  describe(st, status);
  return 0;
}

int removeIn(int folder, const char* name) noexcept { return ::unlinkat(atOf(folder), name, 0); }

int renameIn(int folder, const char* from, const char* to, bool replace) noexcept {
  if (replace) return ::renameat(atOf(folder), from, atOf(folder), to);
#if HALVORIX_OS_LINUX
  return ::renameat2(atOf(folder), from, atOf(folder), to, RENAME_NOREPLACE);
#else
  // A second link fails when the name is taken, atomically, wherever links exist.
  if (::linkat(atOf(folder), from, atOf(folder), to, 0) != 0) return -1;
  // The file has both names for a moment, so that it is at no time without one.
  return ::unlinkat(atOf(folder), from, 0);
#endif
}

bool namesIn(int folder, std::vector<std::string>& names) noexcept {
  // Opening "." gives a descriptor with a read position of its own. A duplicate would share the
  // position with `folder`, and a second listing would begin where the first ended.
  const int fd = ::openat(atOf(folder), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  // On success the DIR owns `fd` and closedir closes it; after a failed fdopendir it is still ours
  // to close.
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(fd), ::closedir);
  if (!dir) {
    ::close(fd);
    return false;
  }
  for (;;) {
    // readdir returns null both at the end and on failure, and leaves errno alone at the end.
    // Without this reset an old errno would make a complete listing look failed.
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (entry == nullptr) return errno == 0;
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
}

int closeFile(int fd) noexcept { return ::close(fd); }

std::int64_t readFrom(int fd, char* buf, std::size_t len) noexcept {
  for (;;) {
    // POSIX leaves the result of a larger count open, so the request is cut to SSIZE_MAX and the
    // caller sees a short read.
    const ssize_t n = ::read(fd, buf, std::min<std::size_t>(len, SSIZE_MAX));
    if (n < 0 && errno == EINTR) continue;
    return n;
  }
}

// One pread that leaves the file's position alone. An EINTR goes back to the caller here, while
// readFrom tries again.
std::int64_t readAt(int fd, char* buf, std::size_t len, std::int64_t offset) noexcept {
  return ::pread(fd, buf, std::min<std::size_t>(len, SSIZE_MAX), static_cast<off_t>(offset));
}

std::int64_t writeAt(int fd, const char* data, std::size_t len, std::int64_t offset) noexcept {
  return ::pwrite(fd, data, std::min<std::size_t>(len, SSIZE_MAX), static_cast<off_t>(offset));
}

int writeFully(int fd, std::string_view data) noexcept {
  while (!data.empty()) {
    const ssize_t w = ::write(fd, data.data(), std::min<std::size_t>(data.size(), SSIZE_MAX));
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) return errno;
    // If write takes 4 of 10 bytes, the next round starts at the fifth with 6 left.
    data.remove_prefix(static_cast<std::size_t>(w));
  }
  return 0;
}

int truncateTo(int fd, std::int64_t size) noexcept {
  return ::ftruncate(fd, static_cast<off_t>(size));
}

std::int64_t seekFromEnd(int fd, std::int64_t back) noexcept {
  // `back` is a distance, so it is negated: 0 lands on the end, and 100 in a file of 40 bytes
  // fails, because the position would be negative.
  return ::lseek(fd, -static_cast<off_t>(back), SEEK_END);
}

std::int64_t positionOf(int fd) noexcept { return ::lseek(fd, 0, SEEK_CUR); }

int setModifiedTime(int fd, std::int64_t seconds, std::int64_t nanoseconds) noexcept {
  const struct timespec times[2] = {{0, UTIME_OMIT},
                                    {static_cast<time_t>(seconds), static_cast<long>(nanoseconds)}};
  return ::futimens(fd, times);
}

// flock ties the lock to the open file description, so opening the same file a second time
// conflicts even within this process.
int lockExclusive(int fd) noexcept { return ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno; }

int syncFully(int fd) noexcept {
  while (::fsync(fd) != 0) {
    if (errno == EINTR) continue;
    if (errno == EINVAL || errno == EROFS || errno == ENOTSUP) return 0;
    return errno;
  }
  return 0;
}

// Offset 0 with length 0 means the whole file. The result is dropped because a failed head start
// loses nothing.
void startWriteback(int fd) noexcept {
#if HALVORIX_OS_LINUX
  (void)::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#else
  (void)fd;
#endif
}

int syncFilesystem(int folder) noexcept {
#if HALVORIX_OS_LINUX
  while (::syncfs(folder) != 0) {
    if (errno == EINTR) continue;
    return errno;
  }
  return syncFully(folder);
#else
  return syncFully(folder);
#endif
}

std::int64_t freeBytesAt(const std::string& path) noexcept {
  struct statvfs fs {};
  while (::statvfs(path.c_str(), &fs) != 0) {
    if (errno != EINTR) return -1;
  }
  // f_bavail leaves out the blocks reserved for the superuser and counts in units of f_frsize:
  // 1000 blocks of 4096 bytes give 4096000. Both factors are widened before the product, which
  // could overflow a 32-bit type.
  return static_cast<std::int64_t>(fs.f_bavail) * static_cast<std::int64_t>(fs.f_frsize);
}

std::uint64_t processNumber() noexcept { return static_cast<std::uint64_t>(::getpid()); }

}  // namespace halvorix::platform
