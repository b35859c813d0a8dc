// halvorix-gendump: writes a generated mysqldump-like dump for the benchmarks, or with
// --postgresql a pg_dump-like one whose rows stand in COPY blocks.
//
//   halvorix-gendump --size 1GiB [--seed 1] [--postgresql] -o FILE   ("-o -": standard output)

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "bench/bytesize.h"
#include "bench/dumpgenerator.h"
#include "bench/pgdumpgenerator.h"

namespace {

int usage() {
  std::fprintf(stderr, "usage: halvorix-gendump --size SIZE [--seed N] [--postgresql] -o FILE\n");
  return 2;
}

}  // namespace

// Exits with 2 for bad arguments, 1 when opening, writing or closing the output fails, and 0
// otherwise.
int main(int argc, char** argv) {
  std::uint64_t size = 0;
  std::uint64_t seed = 1;
  std::string output;
  bool postgresql = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--postgresql") {
      postgresql = true;
      continue;
    }
    // Every option from here on takes a value, so one that stands last ends in the usage text.
    if (i + 1 >= argc) return usage();
    const std::string_view value = argv[++i];
    if (arg == "--size" || arg == "-s") {
      auto parsed = halvorix::bench::parseByteSize(value);
      if (!parsed) {
        std::fprintf(stderr, "halvorix-gendump: %s\n", parsed.error().message().c_str());
        return 2;
      }
      size = *parsed;
    } else if (arg == "--seed") {
      const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), seed);
      // Checking `end` turns away trailing characters, as in «12x», which from_chars alone would
      // accept as 12.
      if (ec != std::errc() || end != value.data() + value.size()) return usage();
    } else if (arg == "-o" || arg == "--output") {
      output = value;
    } else {
      return usage();
    }
  }
  // 0 stands for a missing size, so an explicit «--size 0» is refused as well.
  if (size == 0 || output.empty()) return usage();

  int fd = STDOUT_FILENO;
  if (output != "-") {
    // An existing file is emptied before anything is generated, so a failure later on leaves it
    // incomplete.
    fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
      std::fprintf(stderr, "halvorix-gendump: %s: %s\n", output.c_str(), std::strerror(errno));
      return 1;
    }
  }
  halvorix::MaybeError err = postgresql ? halvorix::bench::GeneratePgDump(fd, size, seed)
                                        : halvorix::bench::GenerateDump(fd, size, seed);
  // `err` is tested last so that the file is closed even after a failed write, while the earlier
  // error is the one kept. A close can itself report a failed write, so its result counts.
  if (fd != STDOUT_FILENO && ::close(fd) != 0 && !err) {
    err = halvorix::Error(std::string("close: ") + std::strerror(errno));
  }
  if (err) {
    std::fprintf(stderr, "halvorix-gendump: %s: %s\n", output.c_str(), err->message().c_str());
    return 1;
  }
  return 0;
}
