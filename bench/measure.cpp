// halvorix-measure: runs a command and reports its wall time, processor time and peak memory, so
// that the benchmark scripts need no tool beyond the build.
//
//   halvorix-measure OUTFILE COMMAND [ARG...]
//
// Writes one line to OUTFILE: "<wall s> <user s> <system s> <peak RSS KiB>" (the peak of the
// command's largest process, from wait4), and exits with the command's status (128 + signal when
// a signal ended it).

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: halvorix-measure OUTFILE COMMAND [ARG...]\n");
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid < 0) {
    std::fprintf(stderr, "halvorix-measure: fork: %s\n", std::strerror(errno));
    return 1;
  }
  if (pid == 0) {
    ::execvp(argv[2], argv + 2);
    std::fprintf(stderr, "halvorix-measure: %s: %s\n", argv[2], std::strerror(errno));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  while (::wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) {
      std::fprintf(stderr, "halvorix-measure: wait4: %s\n", std::strerror(errno));
      return 1;
    }
  }
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  std::FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr) {
    std::fprintf(stderr, "halvorix-measure: %s: %s\n", argv[1], std::strerror(errno));
    return 1;
  }
  std::fprintf(out, "%.6f %.6f %.6f %ld\n", wall, seconds(usage.ru_utime), seconds(usage.ru_stime),
               usage.ru_maxrss);
  if (std::fclose(out) != 0) return 1;
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}
