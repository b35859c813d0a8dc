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

#include "cli/progressbar.h"
#include "cli/sizeargument.h"
#include "configproduction.h"
#include "core/split/splitter.h"

namespace {

using halvorix::MaybeError;
using halvorix::core::Splitter;

// Reports of the run: a progress bar when wanted, and the end.
class StatusPort final : public halvorix::core::SplitStatusPort {
 public:
  explicit StatusPort(bool showProgress) {
    if (showProgress) bar_ = std::make_unique<halvorix::cli::ProgressBar>(stderr);
  }

  void Progress(std::int64_t current, std::int64_t total) override {
    if (bar_) bar_->update(current, total);
  }

  void Done(const std::string& /*targetPath*/, const MaybeError& err) override {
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

// The running split, for the interrupt handler; CancelSplitting only stores an atomic flag.
std::atomic<Splitter*> running{nullptr};

extern "C" void onInterrupt(int) {
  if (Splitter* s = running.load()) s->CancelSplitting();
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Splits a SQL dump into numbered part files that each stay below a maximum size.",
               "halvorix-split"};
  app.set_version_flag("-V,--version", std::string("halvorix-split ") + halvorix::config::version);
  std::string dump, output, size = "2MB";
  bool quiet = false;
  app.add_option("DUMP", dump, "The SQL dump to split")->required();
  app.add_option("-o,--output", output,
                 "Target directory (default: next to the dump, named after it with \"_split\")");
  app.add_option("-s,--max-size", size,
                 "Maximum part size: bytes, or a number with K, M or G (default: 2MB)");
  app.add_flag("-q,--quiet", quiet, "No progress bar");
  app.failure_message([](const CLI::App*, const CLI::Error& e) {
    return std::string("halvorix-split: ") + e.what() + "\nRun with --help for more information.\n";
  });
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e) == 0 ? 0 : 2;
  }

  const auto maxSize = halvorix::cli::parseSize(size);
  if (!maxSize) {
    std::fprintf(stderr, "halvorix-split: %s\n", maxSize.error().Message().c_str());
    return 2;
  }
  if (*maxSize < halvorix::core::minimumMaxFileSize) {
    std::fprintf(stderr, "halvorix-split: the maximum part size must be at least %llu bytes\n",
                 static_cast<unsigned long long>(halvorix::core::minimumMaxFileSize));
    return 2;
  }
  if (output.empty()) output = halvorix::core::proposeTargetDirectory(dump);

  auto port = std::make_shared<StatusPort>(!quiet && ::isatty(STDERR_FILENO));
  auto splitter = halvorix::core::NewSplitter(dump, output, *maxSize, port);
  running.store(splitter.get());
  struct sigaction sa {};
  sa.sa_handler = onInterrupt;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);

  MaybeError err = splitter->Split();
  if (!err) err = port->wait();
  running.store(nullptr);
  if (err) {
    std::fprintf(stderr, "halvorix-split: %s\n", err->Message().c_str());
    return *err == halvorix::core::ErrorCanceled ? 130 : 1;
  }
  if (auto readmeErr = splitter->CreateReadme("MB", halvorix::config::version)) {
    std::fprintf(stderr, "halvorix-split: %s\n", readmeErr->Message().c_str());
    return 1;
  }
  // Every file over the maximum, by name, and why it could not be kept below it.
  for (const auto& f : splitter->OversizedFiles()) {
    std::fprintf(
        stderr, "halvorix-split: warning: %s holds %llu bytes, more than the maximum of %llu: %s\n",
        splitter->getFileName(f.number).c_str(), static_cast<unsigned long long>(f.size),
        static_cast<unsigned long long>(*maxSize),
        f.becauseOfClause
            ? "the ON DUPLICATE KEY UPDATE clause appended to it is longer than the room "
              "kept for it"
            : "a single statement or row, with the statements that must precede it in "
              "every part, is larger than that");
  }
  std::printf("%lld part files written to %s\n", static_cast<long long>(splitter->PartFileCount()),
              output.c_str());
  return 0;
}
