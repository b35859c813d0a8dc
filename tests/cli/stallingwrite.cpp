// Preloaded into halvorix-split by a test (LD_PRELOAD), as on a disk or a server that stopped
// answering: a write of more than one byte into the file whose path ends with the name or path in
// $HALVORIX_STALL_WRITE («d_03.sql», «/out/d_0.sql»), at $HALVORIX_STALL_FROM bytes into the file
// or further (0 when it is not set; 1: a file reopened to write at its end), writes its first
// byte and then never returns, until a signal ends the process. Once it stalls, the file
// $HALVORIX_STALLED is made, when that is set, so that the test knows. Every other write is the
// system's.

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Whether `path` is the file named by `name`: the whole of its last part or more.
bool isStalled(const char* path, std::size_t length, const char* name) {
  const std::size_t n = std::strlen(name);
  if (n == 0 || length < n || std::strcmp(path + length - n, name) != 0) return false;
  return name[0] == '/' || length == n || path[length - n - 1] == '/';
}

}  // namespace

extern "C" ssize_t write(int fd, const void* data, size_t size) {
  using Write = ssize_t (*)(int, const void*, size_t);
  static const Write system = reinterpret_cast<Write>(::dlsym(RTLD_NEXT, "write"));
  const char* name = std::getenv("HALVORIX_STALL_WRITE");
  const char* from = std::getenv("HALVORIX_STALL_FROM");
  if (name != nullptr && size > 1 &&
      ::lseek(fd, 0, SEEK_CUR) >= (from != nullptr ? std::atoll(from) : 0)) {
    char link[64];
    char path[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(link, path, sizeof path - 1);
    const auto length = static_cast<std::size_t>(n > 0 ? n : 0);
    path[length] = '\0';
    if (isStalled(path, length, name)) {
      (void)system(fd, data, 1);
      if (const char* stalled = std::getenv("HALVORIX_STALLED")) {
        const int made = ::open(stalled, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (made >= 0) ::close(made);
      }
      for (;;) ::pause();
    }
  }
  return system(fd, data, size);
}
