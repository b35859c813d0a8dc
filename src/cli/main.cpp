// halvorix-split: the command-line splitter, for servers and scripts.

#include <CLI/CLI.hpp>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/helpformatter.h"
#include "cli/progressbar.h"
#include "configproduction.h"
#include "core/output/partfilenames.h"
#include "core/output/printabletext.h"
#include "core/output/runsummary.h"
#include "core/run/dumpestimate.h"
#include "core/run/partsize.h"
#include "core/run/splitrun.h"
#include "errors/commonerrors.h"
#include "platform/console.h"

namespace {

using halvorix::MaybeError;
using halvorix::output::printableText;
using halvorix::run::SplitRun;

// Reports of the run: a progress bar when wanted, and the end.
class Reports final : public halvorix::run::SplitReports {
 public:
  explicit Reports(bool showProgress) {
    if (showProgress) bar_ = std::make_unique<halvorix::cli::ProgressBar>(stderr);
  }

  void progress(std::int64_t current, std::int64_t total) override {
    if (bar_) bar_->update(current, total);
  }

  void finished(const MaybeError& err) override {
    if (bar_) bar_->finish(!err);
    err_ = err;
  }

  // After the run's thread has ended.
  const MaybeError& error() const noexcept { return err_; }

 private:
  std::unique_ptr<halvorix::cli::ProgressBar> bar_;
  MaybeError err_;
};

// The running split, for the interrupt handler; cancel only stores an atomic flag and
// writes to the descriptor that wakes a read waiting for a stalled pipe.
std::atomic<SplitRun*> running{nullptr};
// The signal that stopped the run, 0 while none came.
std::atomic<int> interruptedBy{0};

// The words of a second Ctrl-C: what it removed or put back, and what that leaves. Safe in a
// signal handler.
void sayInterruptedAgain(const halvorix::output::PartFile::Unfinished& done, bool complete) {
  char message[512];
  std::size_t n = 0;
  const auto add = [&](const char* text) {
    for (; *text != '\0' && n < sizeof message; ++text) message[n++] = *text;
  };
  add("\nhalvorix-split: interrupted again: stopped at once; ");
  if (done.parts > 1) {
    add("the part files being written were removed, ");
  } else if (done.parts == 1) {
    add("the part file being written was removed, ");
  }
  if (done.restored > 0) {
    add("the earlier part being given its ON DUPLICATE KEY UPDATE clause was put back as it was, ");
  }
  if (done.others > 0) add("the readme being written was removed, ");
  if (done.parts + done.restored + done.others == 0) add("nothing was being written, ");
  add(complete ? "the part files are whole: the set is complete\n"
               : "every part file left is whole: the set is incomplete\n");
  halvorix::platform::writeToStandardError(message, n);
}

extern "C" void onInterrupt(int signal) {
  int none = 0;
  if (!interruptedBy.compare_exchange_strong(none, signal)) {
    // A second Ctrl-C while the run stops: end at once.
    const SplitRun* s = running.load();
    sayInterruptedAgain(SplitRun::removeUnfinishedFiles(), s != nullptr && s->partsComplete());
    halvorix::platform::exitNow(130);
  }
  if (SplitRun* s = running.load()) s->cancel();
}

// Ctrl-C, a kill and a closed terminal all stop the run as a cancel does.
void handleInterrupts() { halvorix::platform::onStopRequest(onInterrupt); }

// What the command line asks for. New options go here and into addOptions.
struct options {
  std::string dump;
  std::string output;
  std::string size = "2MB";
  std::string name;  // the part files' name; the dump's name without extension by default
  bool quiet = false;
  bool strict = false;
  bool dryRun = false;
  bool gzip = false;
  int gzipLevel = 6;
  std::string tool;  // --for: the tool that will import the parts; the dialect's client by default
  std::string dialect;  // empty: told by the dump's beginning
  std::string maxSql;   // --max-sql-size; empty: the tool's own bound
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
  app.add_option("--gzip-level", o.gzipLevel,
                 "Compression level of --gzip: 1 (fastest) to 9 (smallest parts) (default: 6)")
      ->check(CLI::Range(1, 9).description(""))
      ->type_name("N");
  std::vector<std::string> tools;
  for (const halvorix::sql::ImportToolName& n : halvorix::sql::importToolNames()) {
    tools.emplace_back(n.name);
  }
  app.add_option("--for", o.tool,
                 "Made for: mysql, phpmyadmin, adminer, psql or query-tool (a tool that sends a "
                 "file as SQL) (default: the dump's own client)")
      ->check(CLI::IsMember(tools).description(""))
      ->type_name("TOOL");
  app.add_option("--max-sql-size", o.maxSql,
                 "The most SQL a part may hold, also gzip-compressed: bytes, or with K, M or G "
                 "(default: 4MiB for phpmyadmin, else none)")
      ->type_name("SIZE");
  app.add_option("--dialect", o.dialect,
                 "Read the dump as mysql (also MariaDB), postgresql or sqlite (default: as its "
                 "beginning shows)")
      ->check(CLI::Validator(
          [](const std::string& name) {
            return halvorix::sql::rulesNamed(name) != nullptr
                       ? std::string()
                       : name + " is no dialect: give mysql, postgresql or sqlite";
          },
          ""))
      ->type_name("DIALECT");
  app.add_flag("-n,--dry-run", o.dryRun,
               "Print what a split would write, estimated from the dump's size and its first "
               "megabyte, and write nothing");
  app.add_flag("--strict", o.strict,
               "Exit with status 3 when a part file is over the maximum, or when later parts run "
               "otherwise than the dump's one session would");
}

void printOversized(const halvorix::output::RunSummary& summary) {
  // Every file over the maximum, by name, and why it could not be kept below it.
  for (const halvorix::output::OversizedPart& part : summary.oversized) {
    // An upload limit that refuses the part may take it compressed.
    const std::string gzip = halvorix::output::gzipHintText(part);
    const std::string text =
        halvorix::output::oversizedText(part, summary.maxPartSize, summary.targetDir) +
        (gzip.empty() ? "" : "; use --gzip: " + gzip);
    std::fprintf(stderr, "halvorix-split: warning: %s\n", printableText(text).c_str());
  }
}

// --dry-run: the estimate, and where the parts would go; nothing is written.
int dryRun(const options& o, const halvorix::run::PartSize& maxSize) {
  if (o.dump == "-") {
    std::fprintf(stderr,
                 "halvorix-split: --dry-run needs a dump file: standard input is read "
                 "once, by the split itself\n");
    return 2;
  }
  const auto estimate = halvorix::run::estimateDump(o.dump, halvorix::sql::rulesNamed(o.dialect));
  if (!estimate) {
    std::fprintf(stderr, "halvorix-split: %s\n", printableText(estimate.error().message()).c_str());
    return 1;
  }
  const std::string name = o.name.empty() ? halvorix::run::partNameOf(o.dump) : o.name;
  const std::uint64_t parts = o.gzip ? estimate->gzipParts(maxSize.bytes, o.gzipLevel)
                                     : estimate->plainParts(maxSize.bytes);
  std::printf("%s: %s\n", printableText(o.dump).c_str(),
              printableText(halvorix::run::estimateText(*estimate, maxSize.bytes,
                                                        maxSize.description, o.gzip))
                  .c_str());
  std::printf("%s.\n", halvorix::run::estimateToolsText(*estimate).c_str());
  std::printf(
      "would write about %s to %s: %s_0%s, ..., and a README.md; nothing was written "
      "(an estimate from the dump's size and its first megabyte)\n",
      halvorix::output::partFilesText(static_cast<std::int64_t>(parts)).c_str(),
      printableText(o.output).c_str(), printableText(name).c_str(), o.gzip ? ".sql.gz" : ".sql");
  return 0;
}

}  // namespace

namespace {

int splitFromCommandLine(int argc, char** argv) {
  CLI::App app{"Splits a SQL dump into numbered part files that each stay below a maximum size.",
               "halvorix-split"};
  app.set_version_flag("-V,--version", std::string("halvorix-split ") + halvorix::config::version);
  // The help piped into a pager still fits the terminal that stderr shows.
  app.formatter(std::make_shared<halvorix::cli::HelpFormatter>(static_cast<std::size_t>(
      halvorix::cli::terminalColumns(halvorix::platform::isTerminal(stdout) ? stdout : stderr))));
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

  const auto maxSize = halvorix::run::PartSize::parse(o.size);
  if (!maxSize) {
    std::fprintf(stderr, "halvorix-split: %s\n", maxSize.error().message().c_str());
    return 2;
  }
  std::optional<std::uint64_t> maxSql;
  if (!o.maxSql.empty()) {
    const auto bound = halvorix::run::PartSize::parse(o.maxSql);
    if (!bound) {
      std::fprintf(stderr, "halvorix-split: --max-sql-size: %s\n", bound.error().message().c_str());
      return 2;
    }
    maxSql = bound->bytes;
  }
  if (!o.name.empty()) {
    if (auto err = halvorix::output::checkPartName(o.name)) {
      std::fprintf(stderr, "halvorix-split: --name: %s\n", err->message().c_str());
      return 2;
    }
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

  if (o.dryRun) return dryRun(o, *maxSize);

  Reports reports(!o.quiet && halvorix::platform::isTerminal(stderr));
  halvorix::run::SplitRequest request{.dump = o.dump,
                                      .targetDir = o.output,
                                      .maxPartSize = maxSize->bytes,
                                      .partName = o.name,
                                      .gzipParts = o.gzip,
                                      .gzipLevel = o.gzipLevel};
  if (const halvorix::sql::ImportToolName* tool = halvorix::sql::importToolNamed(o.tool)) {
    request.importTool = tool->tool;
    request.toolDialect = tool->dialect;
  }
  request.dialect = halvorix::sql::rulesNamed(o.dialect);
  request.maxSqlSize = maxSql;
  SplitRun run(std::move(request), reports);
  run.writeReadmeWhenDone(maxSize->description, halvorix::config::version);
  running.store(&run);
  handleInterrupts();

  // Told, not refused: the estimate may be wrong, and a full disk ends the run soundly anyway.
  const std::string space = run.spaceWarning();
  if (!space.empty()) {
    std::fprintf(stderr, "halvorix-split: warning: %s\n", printableText(space).c_str());
  }
  MaybeError err = run.start();
  const bool started = !err;
  if (started) {
    run.wait();
    err = reports.error();
  }
  running.store(nullptr);
  const halvorix::output::RunSummary& summary = run.summary();
  // A signal stops the run, whatever the run made of its input: a producer in the same process
  // group (a terminal's Ctrl-C) may have died first, and its end looked like the dump's. One that
  // came once the set was complete stopped nothing.
  if (interruptedBy.load() != 0 && (err || !summary.complete)) err = halvorix::canceledError;
  const std::int64_t parts = summary.partCount;
  if (!o.quiet && started && summary.removedEarlierParts > 0) {
    std::printf(
        "%s\n",
        halvorix::output::removedEarlierText(summary.removedEarlierParts, o.output).c_str());
  }
  if (err) {
    // A message may name what the dump holds: its control bytes are shown, not run.
    std::fprintf(stderr, "halvorix-split: %s\n", printableText(err->message()).c_str());
    // Parts that the chosen tool could not finish importing are of no use: none stays.
    if (err->code() == halvorix::Errc::ToolCannotRun) {
      if (auto removed = run.removeWrittenParts(); !removed) {
        std::fprintf(stderr, "halvorix-split: %s\n",
                     printableText(removed.error().message()).c_str());
      }
      return 1;
    }
    // Every part on disk is whole and imports; what is there is told as it is.
    for (const std::string& text : halvorix::output::afterFailureTexts(summary)) {
      std::fprintf(stderr, "halvorix-split: %s\n", printableText(text).c_str());
    }
    return err->code() == halvorix::Errc::Canceled ? 130 : 1;
  }
  if (parts == 0) {
    if (!o.quiet) std::printf("the dump holds no statements: no part files written\n");
    return 0;
  }
  printOversized(summary);
  // Warnings go to standard error, also with -q.
  for (const std::string& w : summary.sessionWarnings) {
    std::fprintf(stderr, "halvorix-split: warning: %s\n", printableText(w).c_str());
  }
  if (!o.quiet) {
    std::printf("%s written to %s\n", halvorix::output::partFilesText(parts).c_str(),
                o.output.c_str());
  }
  if (!o.quiet && o.gzip) {
    std::printf("gzip-compressed: %s to %s\n", summary.firstPart.c_str(), summary.lastPart.c_str());
  }
  const std::string bound = halvorix::output::sqlBoundText(summary);
  if (!o.quiet && !bound.empty()) std::printf("%s\n", bound.c_str());
  if (!o.quiet) std::printf("%s\n", halvorix::output::dialectText(summary).c_str());
  const std::string kept = halvorix::output::keptReadmeText(summary);
  if (!o.quiet && !kept.empty()) std::printf("%s\n", kept.c_str());
  if (o.strict && !summary.oversized.empty()) {
    const auto n = static_cast<std::int64_t>(summary.oversized.size());
    std::fprintf(stderr, "halvorix-split: %s over the maximum (--strict)\n",
                 halvorix::output::partFilesText(n).c_str());
    return 3;
  }
  if (o.strict && !summary.sessionWarnings.empty()) {
    std::fprintf(stderr,
                 "halvorix-split: parts run otherwise than the dump's session (--strict)\n");
    return 3;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Nothing that escapes ends in std::terminate: it is told, as every failure is.
  try {
    return splitFromCommandLine(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "halvorix-split: something went wrong that it did not expect: %s\n",
                 e.what());
  } catch (...) {
    std::fprintf(stderr, "halvorix-split: something went wrong that it did not expect\n");
  }
  return 1;
}
