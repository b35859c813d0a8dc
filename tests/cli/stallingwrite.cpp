// Preloaded into halvorix-split by a test: a write into a file whose path ends with
// $HALVORIX_STALL_WRITE, at $HALVORIX_STALL_FROM bytes into the file or further (1: a file
// reopened to write at its end), writes its first byte and then never returns, as a write to a
// stalled disk would not. Every other write is the system's.

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" ssize_t write(int fd, const void* data, size_t size) {
  using Write = ssize_t (*)(int, const void*, size_t);
  static const Write system = reinterpret_cast<Write>(::dlsym(RTLD_NEXT, "write"));
  const char* suffix = std::getenv("HALVORIX_STALL_WRITE");
  const char* from = std::getenv("HALVORIX_STALL_FROM");
  if (suffix != nullptr && size > 1 &&
      ::lseek(fd, 0, SEEK_CUR) >= (from != nullptr ? std::atoll(from) : 0)) {
    char link[64];
    char path[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(link, path, sizeof path - 1);
    const auto length = static_cast<std::size_t>(n > 0 ? n : 0);
    path[length] = '\0';
    if (length >= std::strlen(suffix) &&
        std::strcmp(path + length - std::strlen(suffix), suffix) == 0) {
      (void)system(fd, data, 1);
      for (;;) ::pause();
    }
  }
  return system(fd, data, size);
}
