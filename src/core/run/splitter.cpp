#include "core/run/splitter.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <string_view>
#include <system_error>
#include <thread>

#include "core/input/dumpinput.h"
#include "core/input/dumptextcheck.h"
#include "core/input/readahead.h"
#include "core/output/gzippartsink.h"
#include "core/output/partfile.h"
#include "core/output/partfilesink.h"
#include "core/output/targetlock.h"
#include "core/sql/dialect.h"
#include "core/sql/parser.h"
#include "core/sql/scanner.h"
#include "errors/commonerrors.h"
#include "errors/systemerror.h"

namespace halvorix::run {

namespace {

// The name the parts of standard dump get unless the caller gives one.
constexpr const char* standardInputPartName = "dump";

bool endsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

std::unique_ptr<split::PartSink> newPartSink(const output::PartFileNames& names,
                                             std::uint64_t maxFileSize,
                                             const SplitOptions& options) {
  if (!options.CompressParts) return std::make_unique<output::PartFileSink>(names);
  return std::make_unique<output::GzipPartSink>(
      [&names](std::int64_t number) { return names.fileName(number); }, maxFileSize);
}

}  // namespace

Splitter::Splitter(std::string sqlFile_, std::string targetPath_, std::uint64_t maxFileSize_,
                   std::shared_ptr<SplitStatusPort> statusPort_, SplitOptions options)
    : sqlFile(std::move(sqlFile_)),
      targetPath(std::move(targetPath_)),
      maxFileSize(maxFileSize_),
      statusPort(std::move(statusPort_)),
      names_(targetPath, sqlFile == "-" ? standardInputPartName : pureFileName(sqlFile),
             options.CompressParts ? ".sql.gz" : ".sql"),
      compressParts_(options.CompressParts),
      sink_(newPartSink(names_, maxFileSize, options)),
      place_(maxFileSize, *sink_) {}

Splitter::~Splitter() = default;

std::shared_ptr<Splitter> makeSplitter(std::string sqlFile, std::string targetPath,
                                       std::uint64_t maxFileSize,
                                       std::shared_ptr<SplitStatusPort> statusPort,
                                       SplitOptions options) {
  return std::make_shared<Splitter>(std::move(sqlFile), std::move(targetPath), maxFileSize,
                                    std::move(statusPort), options);
}

std::string pureFileName(const std::string& file) {
  std::string_view path = file;
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  if (path.empty()) return ".";
  const std::size_t slash = path.rfind('/');
  std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (base.empty()) base = "/";
  std::size_t dot = base.rfind('.');
  if (dot == std::string_view::npos) return std::string(base);
  const std::string_view extension = base.substr(dot);
  if (extension == ".gz" || extension == ".bz2" || extension == ".xz" || extension == ".zst") {
    if (endsWith(base.substr(0, dot), ".sql")) dot -= 4;
  }
  return std::string(base.substr(0, dot));
}

std::string proposeTargetDirectory(const std::string& dump) {
  std::string_view path = dump;
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const std::size_t slash = path.rfind('/');
  std::string_view directory = slash == std::string_view::npos ? "." : path.substr(0, slash);
  while (!directory.empty() && directory.back() == '/') directory.remove_suffix(1);
  return std::string(directory) + "/" + pureFileName(dump) + "_split";
}

std::vector<std::string> Splitter::sessionWarnings() const {
  auto base = [&](std::int64_t n) {
    const std::string path = names_.fileName(n);
    return path.substr(path.rfind('/') + 1);
  };
  std::vector<std::string> out;
  for (const split::SessionWarning& w : place_.sessionWarnings()) {
    const bool one = w.first == w.last;
    const std::string files = one ? base(w.first) : base(w.first) + " to " + base(w.last);
    std::string text = base(w.origin);
    switch (w.kind) {
      case split::SessionWarning::Kind::SetFromQuery:
        text += " sets " + w.name + " from a query; " + files + (one ? " runs" : " run") +
                " it again against the data as it stands then";
        break;
      case split::SessionWarning::Kind::TemporaryTable:
        text += " creates the temporary table " + w.name + "; " + files + (one ? " uses" : " use") +
                " it, but a new session does not have it";
        break;
      case split::SessionWarning::Kind::PreparedStatement:
        text += " prepares the statement " + w.name + "; " + files +
                (one ? " executes" : " execute") + " it, but a new session does not have it";
        break;
    }
    out.push_back(std::move(text));
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// The run

MaybeError Splitter::split() {
  MaybeError err = prepareAndStart();
  // Opening and checking the dump may have waited for a stalled pipe that the cancel ended, or
  // seen a dump cut short by a producer that the same signal stopped.
  if (err && canceled.requested()) return canceledError;
  return err;
}

MaybeError Splitter::prepareAndStart() {
  if (maxFileSize < split::minimumPartSize) {
    return Error("the maximum part size must be at least " +
                 std::to_string(split::minimumPartSize) + " bytes");
  }
  // The text check looks at the first block, which the worker then reads again from memory.
  auto dump = input::DumpInput::open(sqlFile, &canceled);
  if (!dump) return dump.error();
  if (auto err = input::checkDumpText((*dump)->firstBlock(), (*dump)->firstBlockIsAll(), sqlFile)) {
    return err;
  }
  // A dialect that cannot be split is refused before anything is made.
  dialect_ = sql::dialectOf((*dump)->firstBlock());
  if (dialect_ == sql::Dialect::PostgreSQL) return postgreSqlDumpError;

  // The estimate of the number of parts sets the digits of their numbers. Without a size, or with
  // only the compressed size, it can be short; the run then renames its parts at the end.
  const std::int64_t size = std::max<std::int64_t>((*dump)->size(), 0);
  const auto amountOfParts = static_cast<std::int64_t>(
      std::ceil(static_cast<double>(size) / static_cast<double>(maxFileSize)));
  names_.setPadding(static_cast<int>(std::to_string(amountOfParts).size()));

  if (auto err = createTargetDir()) return err;
  auto lock = output::TargetLock::acquire(targetPath);
  if (!lock) {
    removeCreatedDirs();
    return lock.error();
  }
  // Refused here, before anything is written, when the target holds files no split wrote.
  auto removed = names_.removeEarlierParts();
  MaybeError err = removed ? names_.recordRunBegins() : removed.error();
  if (removed) removedEarlierParts_ = *removed;
  if (removedEarlierParts_ > 0) removeEarlierReadme();
  lock_ = std::move(*lock);
  if (!err) err = doSplit(std::move(*dump));
  if (err) {
    if (removed) (void)names_.recordParts(0);
    lock_.reset();
    removeCreatedDirs();
  }
  return err;
}

Result<std::int64_t> Splitter::earlierPartsToRemove() const {
  struct stat st {};
  if (::stat(targetPath.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
    return targetFolderError("write to", targetPath, ENOTDIR);
  }
  auto parts = names_.earlierParts();
  if (!parts) return parts.error();
  return static_cast<std::int64_t>(parts->size());
}

std::string sizeText(std::uint64_t bytes) {
  if (bytes < 1024) return std::to_string(bytes) + " bytes";
  const bool mega = bytes >= (1 << 20);
  const int shift = mega ? 20 : 10;
  const std::uint64_t tenths = (bytes * 10 + (std::uint64_t{1} << (shift - 1))) >> shift;
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + (mega ? " MB" : " KB");
}

void Splitter::cancel() { canceled.request(); }

void Splitter::removeUnfinishedFiles() noexcept { output::PartFile::removeUnfinished(); }

Result<std::int64_t> Splitter::removeWrittenParts() const {
  // The run's own parts are now the «earlier» parts its manifest lists.
  auto removed = names_.removeEarlierParts();
  if (!removed) return removed.error();
  if (auto err = names_.recordParts(0)) return *err;
  removeCreatedDirs();
  return *removed;
}

MaybeError Splitter::createTargetDir() {
  std::string prefix;
  std::size_t pos = 0;
  while (pos <= targetPath.size()) {
    std::size_t slash = targetPath.find('/', pos);
    if (slash == std::string::npos) slash = targetPath.size();
    prefix = targetPath.substr(0, slash);
    pos = slash + 1;
    if (prefix.empty() || prefix.back() == '/') continue;
    // The user's umask decides, as for the part files.
    if (::mkdir(prefix.c_str(), 0777) == 0) {
      createdDirs_.push_back(prefix);
      continue;
    }
    const int e = errno;
    struct stat st {};
    if (e == EEXIST && ::stat(prefix.c_str(), &st) == 0) {
      if (S_ISDIR(st.st_mode)) continue;
      return targetFolderError("make", prefix, ENOTDIR);
    }
    return targetFolderError("make", prefix, e);
  }
  return std::nullopt;
}

void Splitter::removeCreatedDirs() const {
  for (auto dir = createdDirs_.rbegin(); dir != createdDirs_.rend(); ++dir) {
    if (::rmdir(dir->c_str()) != 0) break;
  }
}

MaybeError Splitter::doSplit(std::unique_ptr<input::DumpInput> dump) {
  // A cancel that came while the dump was being checked is kept: a Splitter serves one run, so
  // the flag starts false, and clearing it here would lose the user's request.
  try {
    std::thread([self = shared_from_this(), in = std::move(dump)]() mutable {
      self->runWorker(std::move(in));
    }).detach();
  } catch (const std::system_error& e) {
    return Error(std::string("start the split: ") + e.what());
  }
  return std::nullopt;
}

void Splitter::runWorker(std::unique_ptr<input::DumpInput> dump) {
  const std::int64_t total = dump->size();
  // A regular file is read ahead on another thread. Small dumps are not worth a thread and its
  // blocks; a pipe gives at most a pipe buffer at a time, and is read as it comes.
  std::unique_ptr<input::ReadAhead> ahead;
  if (total > static_cast<std::int64_t>(4 * input::ReadAhead::blockSize)) {
    ahead = input::ReadAhead::start(*dump, &canceled);
  }
  sql::Scanner s(ahead ? static_cast<input::ByteSource&>(*ahead) : *dump);
  sql::Parser p(s);
  p.setDialect(dialect_);
  // The gzip sink's sizes depend on how the text comes in pieces: it gets heads and rows apart.
  p.setWholeRuns(!compressParts_);
  place_.setDialect(dialect_);
  sql::QueryPart part;
  MaybeError outcome;
  bool writeFailed = false;
  for (;;) {
    // A cancel during a long part reaches the parser as a failed read.
    if (auto err = p.parseNext(part)) {
      outcome = std::move(err);
      break;
    }
    if (part.type == sql::QueryPartType::End) break;
    if (auto err = place_.addQueryPart(part)) {
      outcome = std::move(err);
      writeFailed = true;
      break;
    }
    statusPort->progress(dump->bytesRead(), total);
    if (canceled.requested()) {
      outcome = canceledError;
      break;
    }
  }
  ahead.reset();  // nothing more is read; bytesRead() stands
  // Once canceled, the run is stopped, whatever ended its reading: an dump that ended or broke
  // at the same moment is no sign of a short or damaged dump (a producer killed by the same
  // Ctrl-C), nor is a reading that happened to get to the end. A failed write is still told.
  if (canceled.requested() && !writeFailed) outcome = canceledError;
  const bool truncated = !outcome && p.endsInsideInsert();
  // Whatever ended the run, the last file ends as a file end would, unless writing failed.
  // A run that stops before the dump's end commits what it wrote of an open transaction.
  MaybeError lastErr = place_.addLastQueryPart(truncated, outcome.has_value() || truncated);
  if (!outcome) outcome = std::move(lastErr);
  if (!outcome && truncated) {
    outcome = Error("the dump ends inside an INSERT statement: it looks truncated");
  }
  // A regular file must have been read to the size it had when the run began; a compressed one
  // shows a change as a damaged stream instead.
  if (!outcome && total >= 0 && dump->compression() == input::DumpInput::Compression::None &&
      dump->bytesRead() != total) {
    outcome = Error("the dump changed while it was read: it held " + std::to_string(total) +
                    " bytes when the split began, and " + std::to_string(dump->bytesRead()) +
                    " bytes were read");
  }
  dump.reset();
  // Also after a stopped run, so that the parts there sort in the order they import.
  MaybeError renameErr = names_.equalizeDigits(place_.fileCount());
  if (!outcome) outcome = std::move(renameErr);
  // Part files are created when their bytes go to disk: after a failed write, the files begun
  // after the failed one were never created.
  std::int64_t files = place_.fileCount();
  struct stat st {};
  while (outcome && files > 0 && ::stat(names_.fileName(files - 1).c_str(), &st) != 0) --files;
  partFiles_ = files;
  // Also after a stopped or failed run: the next run into the target may remove these files.
  MaybeError recordErr = names_.recordParts(files);
  if (!outcome) outcome = std::move(recordErr);
  oversized_ = place_.oversizedFiles();
  // A plain part over the maximum is compressed once, here, to tell whether --gzip would take it.
  if (!outcome && !compressParts_) {
    for (split::OversizedFile& f : oversized_)
      f.gzipSize = output::gzippedSizeOf(names_.fileName(f.number), maxFileSize);
  }
  lock_.reset();
  if (files == 0) removeCreatedDirs();
  statusPort->done(targetPath, outcome);
}

}  // namespace halvorix::run
