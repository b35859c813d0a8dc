// The reading chain's throughput: a generated dump read through LookAheadBuffer -> scanner ->
// parser to the end, against a plain sequential read of the same file in 64 KiB blocks.
//
//   halvorix-readingchain-bench [--size 256MiB] [--seed 1] [--rounds 5] [--dir DIR]
//                               [--file DUMP] [--no-verify] [--chain-only]
//
// Without --file the dump is DIR/dump-<size>-seed<seed>.sql (DIR defaults to bench-out/ in the
// source tree), generated first if it is missing. One untimed pass checks that the parts' texts,
// joined, are the file less its line comments, byte for byte; then each round times a plain read
// and a pass of the reading chain, from the page cache (the file is read once before the rounds).
// A plain main rather than Google Benchmark: the figures wanted are one median each and their
// ratio over a file, with the check and the peak memory in the same run.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "bench/bytesize.h"
#include "bench/dumpgenerator.h"
#include "bench/fdbytesource.h"
#include "core/sql/parser.h"
#include "core/sql/querypart.h"
#include "core/sql/scanner.h"

namespace {

using halvorix::Error;
using halvorix::MaybeError;
using halvorix::Result;
namespace sql = halvorix::sql;

constexpr std::size_t plainBlockSize = 64 * 1024;

struct options {
  std::uint64_t size = 256ULL << 20;
  std::uint64_t seed = 1;
  int rounds = 5;
  std::string dir = HALVORIX_BENCH_OUT;
  std::string file;
  bool verify = true;
  bool chainOnly = false;
};

// Wall and processor time of one timed pass.
struct timing {
  double wall = 0;  // seconds
  double cpu = 0;   // seconds, user and system
};

double cpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  auto sec = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return sec(u.ru_utime) + sec(u.ru_stime);
}

template <class F>
timing timed(F&& f) {
  const double cpu0 = cpuSeconds();
  const auto t0 = std::chrono::steady_clock::now();
  f();
  const auto t1 = std::chrono::steady_clock::now();
  return {std::chrono::duration<double>(t1 - t0).count(), cpuSeconds() - cpu0};
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double mbPerSecond(std::uint64_t bytes, double seconds) {
  return static_cast<double>(bytes) / 1e6 / seconds;
}

std::string withThousands(std::uint64_t n) {
  std::string s = std::to_string(n);
  for (std::size_t i = s.size(); i > 3; i -= 3) s.insert(i - 3, ",");
  return s;
}

Result<int> openForReading(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Error(path + ": " + std::strerror(errno));
  return fd;
}

// The dump to read: the one given, or the generated one, made first if it is missing.
Result<std::string> dumpPath(const options& o) {
  if (!o.file.empty()) return o.file;
  std::error_code ec;
  std::filesystem::create_directories(o.dir, ec);
  if (ec) return Error(o.dir + ": " + ec.message());
  const std::string path =
      o.dir + "/dump-" + std::to_string(o.size) + "-seed" + std::to_string(o.seed) + ".sql";
  if (std::filesystem::exists(path, ec)) return path;

  const std::string partial = path + ".partial";
  const int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return Error(partial + ": " + std::strerror(errno));
  std::printf("generating %s ...\n", path.c_str());
  std::fflush(stdout);
  MaybeError err;
  const timing t = timed([&] { err = halvorix::bench::GenerateDump(fd, o.size, o.seed); });
  if (::close(fd) != 0 && !err) err = Error(std::string("close: ") + std::strerror(errno));
  if (err) return Error(partial + ": " + err->message());
  std::filesystem::rename(partial, path, ec);
  if (ec) return Error(path + ": " + ec.message());
  std::printf("generated in %.2f s (%.0f MB/s)\n", t.wall, mbPerSecond(o.size, t.wall));
  return path;
}

// Reads the whole file in 64 KiB blocks into nothing; gives the bytes read.
Result<std::uint64_t> plainRead(const std::string& path) {
  auto fd = openForReading(path);
  if (!fd) return fd.error();
  std::vector<char> block(plainBlockSize);
  std::uint64_t total = 0;
  for (;;) {
    const ssize_t n = ::read(*fd, block.data(), block.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const Error err(path + ": " + std::strerror(errno));
      ::close(*fd);
      return err;
    }
    if (n == 0) break;
    total += static_cast<std::uint64_t>(n);
  }
  ::close(*fd);
  return total;
}

// What one pass of the reading chain saw; the sums keep the compiler from dropping the work.
struct ChainCounts {
  std::uint64_t parts = 0;
  std::uint64_t tokens = 0;
  std::uint64_t bytes = 0;
  std::uint64_t rows = 0;  // QueryPartType::Row parts
};

// Reads the file through LookAheadBuffer -> scanner -> parser to the end. `onPart` sees every part.
template <class F>
Result<ChainCounts> readingChain(const std::string& path, F&& onPart) {
  auto fd = openForReading(path);
  if (!fd) return fd.error();
  halvorix::bench::FdByteSource source(*fd);
  sql::Scanner s(source);
  sql::Parser p(s, sql::Dialect::MySQL);
  sql::QueryPart part;
  ChainCounts c;
  for (;;) {
    if (auto err = p.parseNext(part)) {
      ::close(*fd);
      return Error("part " + std::to_string(c.parts) + ": " + err->message());
    }
    ++c.parts;
    c.tokens += part.tokens.size();
    c.bytes += part.size();
    c.rows += part.type == sql::QueryPartType::Row ? 1 : 0;
    if (!onPart(part)) break;
    if (part.type == sql::QueryPartType::End) break;
  }
  ::close(*fd);
  return c;
}

// The file's bytes less its line comments, for dumps whose comments stand on lines of their own:
// a line that begins with «#», or with «--» and a blank, is left out with its line feed.
class UncommentedFile {
 public:
  explicit UncommentedFile(std::FILE* f) : f_(f) {}
  UncommentedFile(const UncommentedFile&) = delete;
  UncommentedFile& operator=(const UncommentedFile&) = delete;
  ~UncommentedFile() { std::free(line_); }

  std::uint64_t commentBytes() const { return commentBytes_; }
  std::uint64_t offset() const { return offset_; }

  // The next n bytes (fewer at the end of the file), valid until the next call.
  std::string_view next(std::size_t n) {
    if (pos_ > 0 && pending_.size() - pos_ < n) {
      pending_.erase(0, pos_);
      pos_ = 0;
    }
    while (pending_.size() - pos_ < n) {
      const ssize_t len = ::getline(&line_, &cap_, f_);
      if (len <= 0) break;
      const std::string_view line(line_, static_cast<std::size_t>(len));
      if (isComment(line)) {
        commentBytes_ += line.size();
      } else {
        pending_.append(line);
      }
    }
    const std::string_view out = std::string_view(pending_).substr(pos_, n);
    pos_ += out.size();
    offset_ += out.size();
    return out;
  }

 private:
  static bool isComment(std::string_view line) {
    if (line.starts_with("#")) return true;
    return line.size() >= 3 && line.starts_with("--") &&
           (line[2] == ' ' || line[2] == '\t' || line[2] == '\n' || line[2] == '\r');
  }

  std::FILE* f_;
  char* line_ = nullptr;
  std::size_t cap_ = 0;
  std::string pending_;  // uncommented bytes read ahead; those before pos_ are handed out
  std::size_t pos_ = 0;
  std::uint64_t offset_ = 0;  // bytes handed out
  std::uint64_t commentBytes_ = 0;
};

// The untimed check: the parts' texts, joined, are the file less its line comments.
MaybeError verify(const std::string& path, std::uint64_t fileSize) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return Error(path + ": " + std::strerror(errno));
  UncommentedFile expected(f);
  std::string mismatch;
  auto c = readingChain(path, [&](const sql::QueryPart& part) {
    const std::string& text = part.text();
    const std::uint64_t at = expected.offset();
    const std::string_view want = expected.next(text.size());
    if (want == text) return true;
    std::size_t i = 0;
    while (i < want.size() && i < text.size() && want[i] == text[i]) ++i;
    mismatch = "part of type " + std::to_string(static_cast<int>(part.type)) +
               " differs at uncommented offset " + std::to_string(at + i) + ": part «" +
               text.substr(i, 80) + "», file «" + std::string(want.substr(i, 80)) + "»";
    return false;
  });
  const bool restEmpty = expected.next(1).empty();
  std::fclose(f);
  if (!c) return c.error();
  if (!mismatch.empty()) return Error(mismatch);
  if (!restEmpty) {
    return Error("the parts end at uncommented offset " + std::to_string(c->bytes) +
                 " before the file does");
  }
  std::printf(
      "check: %s parts (%s rows, %s tokens) hold %s bytes = file %s less %s bytes of "
      "line comments: OK\n",
      withThousands(c->parts).c_str(), withThousands(c->rows).c_str(),
      withThousands(c->tokens).c_str(), withThousands(c->bytes).c_str(),
      withThousands(fileSize).c_str(), withThousands(expected.commentBytes()).c_str());
  if (c->bytes + expected.commentBytes() != fileSize) return Error("the sizes do not add up");
  return std::nullopt;
}

int usage() {
  std::fprintf(stderr,
               "usage: halvorix-readingchain-bench [--size SIZE] [--seed N] [--rounds N] "
               "[--dir DIR] [--file DUMP] [--no-verify] [--chain-only]\n");
  return 2;
}

bool parseArgs(int argc, char** argv, options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--no-verify") {
      o.verify = false;
      continue;
    }
    if (arg == "--chain-only") {
      o.chainOnly = true;
      continue;
    }
    if (i + 1 >= argc) return false;
    const std::string_view value = argv[++i];
    auto number = [&](auto& out) {
      const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), out);
      return ec == std::errc() && end == value.data() + value.size();
    };
    if (arg == "--size") {
      auto parsed = halvorix::bench::parseByteSize(value);
      if (!parsed || *parsed == 0) return false;
      o.size = *parsed;
    } else if (arg == "--seed") {
      if (!number(o.seed)) return false;
    } else if (arg == "--rounds") {
      if (!number(o.rounds) || o.rounds < 1) return false;
    } else if (arg == "--dir") {
      o.dir = value;
    } else if (arg == "--file") {
      o.file = value;
    } else {
      return false;
    }
  }
  return true;
}

int fail(const Error& err) {
  std::fprintf(stderr, "halvorix-readingchain-bench: %s\n", err.message().c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  options o;
  if (!parseArgs(argc, argv, o)) return usage();
  auto path = dumpPath(o);
  if (!path) return fail(path.error());
  struct stat st {};
  if (::stat(path->c_str(), &st) != 0) return fail(Error(*path + ": " + std::strerror(errno)));
  const auto fileSize = static_cast<std::uint64_t>(st.st_size);
  std::printf("dump: %s, %s bytes\n", path->c_str(), withThousands(fileSize).c_str());

  if (!o.chainOnly) {
    if (auto warm = plainRead(*path); !warm) return fail(warm.error());  // into the page cache
  }
  if (o.verify) {
    if (auto err = verify(*path, fileSize)) return fail(*err);
  }

  std::vector<double> plainWall, plainCpu, chainWall, chainCpu;
  for (int round = 1; round <= o.rounds; ++round) {
    timing plain;
    if (!o.chainOnly) {
      Result<std::uint64_t> n = std::uint64_t{0};
      plain = timed([&] { n = plainRead(*path); });
      if (!n) return fail(n.error());
      if (*n != fileSize) return fail(Error("the plain read saw " + std::to_string(*n) + " bytes"));
      plainWall.push_back(plain.wall);
      plainCpu.push_back(plain.cpu);
    }
    Result<ChainCounts> c = ChainCounts{};
    const timing chain =
        timed([&] { c = readingChain(*path, [](const sql::QueryPart&) { return true; }); });
    if (!c) return fail(c.error());
    chainWall.push_back(chain.wall);
    chainCpu.push_back(chain.cpu);
    std::printf("round %d: ", round);
    if (!o.chainOnly) {
      std::printf("plain read %7.0f MB/s (%.3f s)  ", mbPerSecond(fileSize, plain.wall),
                  plain.wall);
    }
    std::printf("reading chain %5.0f MB/s (%.3f s, cpu %.3f s; %s parts, %s bytes)\n",
                mbPerSecond(fileSize, chain.wall), chain.wall, chain.cpu,
                withThousands(c->parts).c_str(), withThousands(c->bytes).c_str());
  }

  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  const double chainRate = mbPerSecond(fileSize, median(chainWall));
  std::printf("\nmedians of %d rounds (1 MB = 10^6 bytes):\n", o.rounds);
  if (!o.chainOnly) {
    const double plainRate = mbPerSecond(fileSize, median(plainWall));
    const double plainCpuRate = mbPerSecond(fileSize, median(plainCpu));
    const double chainCpuRate = mbPerSecond(fileSize, median(chainCpu));
    std::printf("  plain read (64 KiB blocks)   %8.0f MB/s  (by cpu time %.0f MB/s)\n", plainRate,
                plainCpuRate);
    std::printf("  reading chain                %8.0f MB/s  (by cpu time %.0f MB/s)\n", chainRate,
                chainCpuRate);
    std::printf(
        "  reading chain / plain read   1/%.1f  (by cpu time 1/%.1f; target 1/8 or better)\n",
        plainRate / chainRate, plainCpuRate / chainCpuRate);
  } else {
    std::printf("  reading chain                %8.0f MB/s  (by cpu time %.0f MB/s)\n", chainRate,
                mbPerSecond(fileSize, median(chainCpu)));
  }
  std::printf("  peak RSS                     %8.1f MiB\n",
              static_cast<double>(u.ru_maxrss) / 1024.0);
  return 0;
}
