// Loaded into halvorix-split by a test (LD_PRELOAD) to make its writes to one file hang, as on a
// server that stopped answering: the file named by $HALVORIX_TEST_STALL, created or opened by
// open(2) or openat(2), takes no write, which waits until a signal ends the process.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

volatile int stalledFd = -1;

bool isStalled(const char* path) {
  const char* name = getenv("HALVORIX_TEST_STALL");
  if (name == nullptr) return false;
  const char* slash = strrchr(path, '/');
  return strcmp(slash != nullptr ? slash + 1 : path, name) == 0;
}

// Notes `fd` when it is the file whose writes hang.
int noted(int fd, const char* path) {
  if (fd >= 0 && isStalled(path)) stalledFd = fd;
  return fd;
}

}  // namespace

extern "C" {

int openat(int dirFd, const char* path, int flags, ...) {
  static int (*real)(int, const char*, int, ...);
  if (real == nullptr) real = reinterpret_cast<decltype(real)>(dlsym(RTLD_NEXT, "openat"));
  mode_t mode = 0;
  if (flags & (O_CREAT | O_TMPFILE)) {
    va_list args;
    va_start(args, flags);
    mode = static_cast<mode_t>(va_arg(args, int));
    va_end(args);
  }
  return noted(real(dirFd, path, flags, mode), path);
}

int open(const char* path, int flags, ...) {
  static int (*real)(const char*, int, ...);
  if (real == nullptr) real = reinterpret_cast<decltype(real)>(dlsym(RTLD_NEXT, "open"));
  mode_t mode = 0;
  if (flags & (O_CREAT | O_TMPFILE)) {
    va_list args;
    va_start(args, flags);
    mode = static_cast<mode_t>(va_arg(args, int));
    va_end(args);
  }
  return noted(real(path, flags, mode), path);
}

ssize_t write(int fd, const void* data, size_t size) {
  static ssize_t (*real)(int, const void*, size_t);
  if (real == nullptr) real = reinterpret_cast<decltype(real)>(dlsym(RTLD_NEXT, "write"));
  if (fd >= 0 && fd == stalledFd) {
    for (;;) pause();
  }
  return real(fd, data, size);
}

}  // extern "C"
