// halvorix-split: the command-line splitter, for servers and scripts.

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "cli/helpformatter.h"
#include "cli/progressbar.h"
#include "cli/sizeargument.h"
#include "configproduction.h"
#include "core/run/splitter.h"

namespace {

using halvorix::MaybeError;
using halvorix::run::Splitter;

// Reports of the run: a progress bar when wanted, and the end.
class StatusPort final : public halvorix::run::SplitStatusPort {
 public:
  explicit StatusPort(bool showProgress) {
    if (showProgress) bar_ = std::make_unique<halvorix::cli::ProgressBar>(stderr);
  }

  void progress(std::int64_t current, std::int64_t total) override {
    if (bar_) bar_->update(current, total);
  }

  void done(const std::string& /*targetPath*/, const MaybeError& err) override {
    if (bar_) bar_->finish(!err);
    std::lock_guard lock(mu_);
    err_ = err;
    done_ = true;
    cv_.notify_all();
  }

  MaybeError wait() {
    std::unique_lock lock(mu_);
    cv_.wait(lock, [&] { return done_; });
    return err_;
  }

 private:
  std::unique_ptr<halvorix::cli::ProgressBar> bar_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool done_ = false;
  MaybeError err_;
};

// The running split, for the interrupt handler; cancel only stores an atomic flag and
// writes to the descriptor that wakes a read waiting for a stalled pipe.
std::atomic<Splitter*> running{nullptr};
// The signal that stopped the run, 0 while none came.
std::atomic<int> interruptedBy{0};

extern "C" void onInterrupt(int signal) {
  int none = 0;
  if (!interruptedBy.compare_exchange_strong(none, signal)) {
    // A second Ctrl-C while the run stops: end at once.
    halvorix::run::Splitter::removeUnfinishedFiles();
    static constexpr char message[] =
        "\nhalvorix-split: interrupted again: stopped at once; the part file being written was "
        "removed, the set is incomplete\n";
    [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, message, sizeof message - 1);
    ::_exit(130);
  }
  if (Splitter* s = running.load()) s->cancel();
}

// Ctrl-C, a kill and a closed terminal all stop the run as a cancel does.
void handleInterrupts() {
  struct sigaction sa {};
  sa.sa_handler = onInterrupt;
  sigemptyset(&sa.sa_mask);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&sa.sa_mask, signal);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &sa, nullptr);
}

// What the command line asks for. New options go here and into addOptions.
struct options {
  std::string dump;
  std::string output;
  std::string size = "2MB";
  std::string name;  // the part files' name; the dump's name without extension by default
  bool quiet = false;
  bool strict = false;
  bool gzip = false;
};

void addOptions(CLI::App& app, options& o) {
  app.add_option("DUMP", o.dump,
                 "The SQL dump to split, plain or compressed (gzip, bzip2, xz, zstd); \"-\" reads "
                 "standard input")
      ->required();
  app.add_option("-o,--output", o.output,
                 "Target directory (default: next to the dump, named after it with \"_split\"; "
                 "required when the dump is \"-\")");
  app.add_option("-s,--max-size", o.size,
                 "Maximum part size: bytes, or a number with K, M or G (default: 2MB)");
  app.add_option("--name", o.name,
                 "Name of the part files, NAME_0.sql, ... (default: the dump's name, or \"dump\" "
                 "for standard input)");
  app.add_flag("-q,--quiet", o.quiet,
               "Print nothing on success: no progress bar, no closing lines (warnings and errors "
               "still go to standard error)");
  app.add_flag("-z,--gzip", o.gzip,
               "Write the parts gzip-compressed, NAME_0.sql.gz, ...; the maximum size then holds "
               "for the compressed files");
  app.add_flag("--strict", o.strict,
               "Exit with status 3 when a part file had to be larger than the maximum, or when "
               "later parts run otherwise than the dump's one session would (a variable set from "
               "a query, a temporary table or prepared statement used after a cut)");
}

void printOversized(const Splitter& splitter, std::uint64_t maxSize) {
  // Every file over the maximum, by name, and why it could not be kept below it.
  for (const auto& f : splitter.oversizedFiles()) {
    // An upload limit that refuses the part may take it compressed.
    const std::string gzip =
        f.gzipSize ? "; use --gzip: this part compresses to " + halvorix::run::sizeText(*f.gzipSize)
                   : std::string();
    std::fprintf(
        stderr,
        "halvorix-split: warning: %s holds %llu bytes, more than the maximum of %llu: %s%s\n",
        splitter.fileName(f.number).c_str(), static_cast<unsigned long long>(f.size),
        static_cast<unsigned long long>(maxSize),
        f.becauseOfClause
            ? "the ON DUPLICATE KEY UPDATE clause appended to it is longer than the room "
              "kept for it"
            : "a single statement or row, with the statements that must precede it in "
              "every part, is larger than that",
        gzip.c_str());
  }
}

std::string baseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

std::string partFiles(std::int64_t n) {
  return std::to_string(n) + (n == 1 ? " part file" : " part files");
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Splits a SQL dump into numbered part files that each stay below a maximum size.",
               "halvorix-split"};
  app.set_version_flag("-V,--version", std::string("halvorix-split ") + halvorix::config::version);
  // The help piped into a pager still fits the terminal that stderr shows.
  app.formatter(std::make_shared<halvorix::cli::HelpFormatter>(static_cast<std::size_t>(
      halvorix::cli::terminalColumns(::isatty(STDOUT_FILENO) ? stdout : stderr))));
  options o;
  addOptions(app, o);
  app.failure_message([](const CLI::App*, const CLI::Error& e) {
    return std::string("halvorix-split: ") + e.what() + "\nRun with --help for more information.\n";
  });
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e) == 0 ? 0 : 2;
  }

  const auto maxSize = halvorix::cli::parseSize(o.size);
  if (!maxSize) {
    std::fprintf(stderr, "halvorix-split: %s\n", maxSize.error().message().c_str());
    return 2;
  }
  if (*maxSize < halvorix::split::minimumPartSize) {
    const std::string hint = halvorix::cli::bareNumberHint(o.size);
    const std::string suffix = hint.empty() ? "" : ": " + hint;
    std::fprintf(stderr, "halvorix-split: the maximum part size must be at least %llu bytes%s\n",
                 static_cast<unsigned long long>(halvorix::split::minimumPartSize), suffix.c_str());
    return 2;
  }
  if (o.output.empty()) {
    if (o.dump == "-") {
      std::fprintf(stderr,
                   "halvorix-split: a dump read from standard input needs a target directory: "
                   "give it with -o\n");
      return 2;
    }
    o.output = halvorix::run::proposeTargetDirectory(o.dump);
  }

  auto port = std::make_shared<StatusPort>(!o.quiet && ::isatty(STDERR_FILENO));
  auto splitter =
      halvorix::run::makeSplitter(o.dump, o.output, *maxSize, port, {.CompressParts = o.gzip});
  if (!o.name.empty()) splitter->setPartName(o.name);
  running.store(splitter.get());
  handleInterrupts();

  MaybeError err = splitter->split();
  const bool started = !err;
  if (started) err = port->wait();
  running.store(nullptr);
  // A signal stops the run, whatever the run made of its input: a producer in the same process
  // group (a terminal's Ctrl-C) may have died first, and its end looked like the dump's.
  if (interruptedBy.load() != 0) err = halvorix::canceledError;
  const std::int64_t parts = splitter->partFileCount();
  if (!o.quiet && started && splitter->removedEarlierParts() > 0) {
    std::printf("removed %s of an earlier run from %s\n",
                partFiles(splitter->removedEarlierParts()).c_str(), o.output.c_str());
  }
  if (err) {
    std::fprintf(stderr, "halvorix-split: %s\n", err->message().c_str());
    // Every part on disk imports; the run ended before the dump did.
    if (parts > 0) {
      std::fprintf(stderr, "halvorix-split: stopped after %lld parts: the set is incomplete\n",
                   static_cast<long long>(parts));
    }
    return *err == halvorix::canceledError ? 130 : 1;
  }
  if (parts == 0) {
    if (!o.quiet) std::printf("the dump holds no statements: no part files written\n");
    return 0;
  }
  auto readme =
      splitter->createReadme(halvorix::cli::describeSize(o.size), halvorix::config::version);
  if (!readme) {
    std::fprintf(stderr, "halvorix-split: %s\n", readme.error().message().c_str());
    return 1;
  }
  printOversized(*splitter, *maxSize);
  // Warnings go to standard error, also with -q.
  const std::vector<std::string> sessionWarnings = splitter->sessionWarnings();
  for (const std::string& w : sessionWarnings) {
    std::fprintf(stderr, "halvorix-split: warning: %s\n", w.c_str());
  }
  if (!o.quiet) {
    std::printf("%s written to %s\n", partFiles(parts).c_str(), o.output.c_str());
  }
  if (!o.quiet && o.gzip) {
    std::printf("gzip-compressed: %s to %s\n", baseName(splitter->fileName(0)).c_str(),
                baseName(splitter->fileName(parts - 1)).c_str());
  }
  if (!o.quiet && *readme != o.output + "/README.md") {
    std::printf("the readme is %s: the README.md there is not from a split and was kept\n",
                readme->c_str());
  }
  if (o.strict && !splitter->oversizedFiles().empty()) {
    const auto n = static_cast<std::int64_t>(splitter->oversizedFiles().size());
    std::fprintf(stderr, "halvorix-split: %s over the maximum (--strict)\n", partFiles(n).c_str());
    return 3;
  }
  if (o.strict && !sessionWarnings.empty()) {
    std::fprintf(stderr,
                 "halvorix-split: parts run otherwise than the dump's session (--strict)\n");
    return 3;
  }
  return 0;
}
