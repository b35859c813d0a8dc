#include "core/run/splitrun.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "core/input/dumpinput.h"
#include "core/input/dumptextcheck.h"
#include "core/input/readahead.h"
#include "core/output/gzippartsink.h"
#include "core/output/partfile.h"
#include "core/output/partfilesink.h"
#include "core/output/readme.h"
#include "core/output/targetlock.h"
#include "core/sql/parser.h"
#include "core/sql/scanner.h"
#include "errors/commonerrors.h"
#include "errors/systemerror.h"
#include "platform/files.h"
#include "platform/widepath.h"

namespace halvorix::run {

namespace {

// The name the parts of standard input get unless the caller gives one.
constexpr const char* standardInputPartName = "dump";

std::unique_ptr<split::PartSink> makeFileSink(output::PartFileNames& names,
                                              const SplitRequest& request) {
  if (!request.gzipParts) return std::make_unique<output::PartFileSink>(names);
  // The placement hands the sink the room it keeps for each file (PartSink::setRoom).
  return std::make_unique<output::GzipPartSink>(
      [&names](std::int64_t number) { return names.fileName(number); }, request.maxPartSize, 0,
      request.gzipLevel, &names);
}

// The most SQL a part of the request may hold; 0: no bound.
std::uint64_t sqlBoundOf(const SplitRequest& request) {
  return request.maxSqlSize.value_or(sql::sqlBoundOf(request.importTool));
}

// The files of the request, bound in the SQL they hold too when that bound can be reached before
// the maximum.
std::unique_ptr<split::PartSink> makePartSink(output::PartFileNames& names,
                                              const SplitRequest& request,
                                              output::SqlBoundSink*& sqlBound) {
  std::unique_ptr<split::PartSink> files = makeFileSink(names, request);
  sqlBound = nullptr;
  const std::uint64_t bound = sqlBoundOf(request);
  if (bound == 0 || (!request.gzipParts && bound >= request.maxPartSize)) return files;
  auto sink = std::make_unique<output::SqlBoundSink>(std::move(files), request.maxPartSize, bound);
  sqlBound = sink.get();
  return sink;
}

// How the tool of a request is called in a message.
std::string_view toolText(const SplitRequest& request) {
  for (const sql::ImportToolName& n : sql::importToolNames()) {
    if (n.tool == request.importTool && n.dialect == request.toolDialect) return n.name;
  }
  return "the client";
}

std::string partNameFor(const SplitRequest& request) {
  if (!request.partName.empty()) return request.partName;
  return request.dump == "-" ? standardInputPartName : partNameOf(request.dump);
}

}  // namespace

std::string partNameOf(const std::string& dump) {
  std::string_view path = dump;
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  if (path.empty()) return ".";
  const std::size_t slash = path.rfind('/');
  std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (base.empty()) base = "/";
  std::size_t dot = base.rfind('.');
  if (dot != std::string_view::npos) {
    const std::string_view extension = base.substr(dot);
    if (extension == ".gz" || extension == ".bz2" || extension == ".xz" || extension == ".zst") {
      if (base.substr(0, dot).ends_with(".sql")) dot -= 4;
    }
    base = base.substr(0, dot);
  }
  // A control character in the dump's name (a line feed) would end up in every part's name and
  // in the manifest's lines.
  std::string name(base);
  for (char& c : name) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '_';
  }
  return name;
}

std::string proposeTargetDirectory(const std::string& dump) {
  std::string_view path = dump;
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const std::size_t slash = path.rfind('/');
  std::string_view directory = slash == std::string_view::npos ? "." : path.substr(0, slash);
  while (!directory.empty() && directory.back() == '/') directory.remove_suffix(1);
  return std::string(directory) + "/" + partNameOf(dump) + "_split";
}

SplitRun::SplitRun(SplitRequest request, SplitReports& reports)
    : request_(std::move(request)),
      reports_(reports),
      names_(request_.targetDir, partNameFor(request_), request_.gzipParts ? ".sql.gz" : ".sql") {
  summary_.dump = request_.dump;
  summary_.targetDir = request_.targetDir;
  summary_.maxPartSize = request_.maxPartSize;
  summary_.gzipParts = request_.gzipParts;
  summary_.gzipLevel = request_.gzipLevel;
  summary_.importTool = request_.importTool;
  summary_.maxSqlSize = sqlBoundOf(request_);
  summary_.toolChosen =
      request_.importTool != sql::ImportTool::Client || request_.toolDialect.has_value();
  summary_.partName = names_.baseName();
  summary_.extension = names_.extension();
}

SplitRun::~SplitRun() {
  cancel();
  wait();
}

void SplitRun::wait() {
  if (thread_.joinable()) thread_.join();
}

void SplitRun::cancel() noexcept { canceled_.request(); }

output::PartFile::Unfinished SplitRun::removeUnfinishedFiles() noexcept {
  return output::PartFile::removeUnfinished();
}

std::string SplitRun::dumpText() const {
  return request_.dump == "-" ? std::string("the dump") : request_.dump;
}

MaybeError SplitRun::start() {
  MaybeError err = prepareAndStart();
  // Opening and checking the dump may have waited for a stalled pipe that the cancel ended, or
  // seen a dump cut short by a producer that the same signal stopped.
  if (err && canceled_.requested()) return canceledError;
  return err;
}

MaybeError SplitRun::prepareAndStart() {
  if (auto err = checkMaxPartSize(request_.maxPartSize)) return err;
  if (request_.maxSqlSize && *request_.maxSqlSize < split::minimumPartSize) {
    return Error(Errc::Usage, "the most SQL a part may hold must be at least " +
                                  std::to_string(split::minimumPartSize) + " bytes");
  }
  if (!request_.partName.empty()) {
    if (auto err = output::checkPartName(request_.partName)) return err;
  }
  // The text check looks at the first block, which the run then reads again from memory.
  auto dump = input::DumpInput::open(request_.dump, &canceled_);
  if (!dump) return dump.error();
  if (auto err =
          input::checkDumpText((*dump)->firstBlock(), (*dump)->firstBlockIsAll(), request_.dump)) {
    return err;
  }
  dialect_ =
      request_.dialect ? request_.dialect : &sql::rulesOf(sql::dialectOf((*dump)->firstBlock()));
  clusterDump_ =
      dialect_->importClient == sql::ImportClient::Psql &&
      (*dump)->firstBlock().find("-- PostgreSQL database cluster dump") != std::string_view::npos;
  if ((request_.toolDialect && *request_.toolDialect != dialect_->dialect) ||
      !sql::importsDialect(request_.importTool, dialect_->dialect)) {
    return Error(Errc::Usage, dumpText() + " is " + std::string(dialect_->dumpName) + ", which " +
                                  std::string(toolText(request_)) +
                                  " does not import: choose the tool that imports it");
  }
  sink_ = makePartSink(names_, request_, sqlBound_);
  place_.emplace(request_.maxPartSize, *sink_, *dialect_);

  // The estimate of the number of parts sets the digits of their numbers. Without a size, or with
  // only the compressed size, it can be short; the run then renames its parts at the end.
  const auto size = static_cast<std::uint64_t>(std::max<std::int64_t>((*dump)->size(), 0));
  const std::uint64_t amountOfParts = estimatedPartCount(size, request_.maxPartSize);
  names_.setPadding(static_cast<int>(std::to_string(amountOfParts).size()));

  if (auto err = createTargetDir()) return err;
  if (auto err = names_.openFolder()) {
    removeCreatedDirs();
    return err;
  }
  auto lock = output::TargetLock::acquire(request_.targetDir, names_.descriptor());
  if (!lock) {
    removeCreatedDirs();
    return lock.error();
  }
  // Refused here, before anything is written, when the target holds files no split wrote.
  auto removed = names_.removeEarlierParts();
  MaybeError err = removed ? names_.recordRunBegins() : removed.error();
  if (removed) summary_.removedEarlierParts = *removed;
  if (summary_.removedEarlierParts > 0) {
    output::removeEarlierReadme(request_.targetDir, names_.baseName(), &names_);
  }
  lock_ = std::move(*lock);
  if (!err) {
    // A cancel that came while the dump was being checked is kept: a SplitRun serves one run, so
    // the flag starts false, and clearing it here would lose the user's request.
    try {
      thread_ = std::thread([this, in = std::move(*dump)]() mutable { work(std::move(in)); });
    } catch (const std::system_error& e) {
      err = Error(std::string("start the split: ") + e.what());
    }
  }
  if (err) {
    if (removed) (void)names_.recordParts(0);
    lock_.reset();
    removeCreatedDirs();
  }
  return err;
}

std::string SplitRun::spaceWarning() const {
  std::error_code ec;
  const std::filesystem::path dumpPath = platform::pathOf(request_.dump);
  if (request_.dump == "-" || !std::filesystem::is_regular_file(dumpPath, ec)) return {};
  const std::uintmax_t dumpSize = std::filesystem::file_size(dumpPath, ec);
  if (ec) return {};
  auto dump = input::DumpInput::open(request_.dump);
  if (!dump) return {};
  // Gzip parts of SQL come to a third or a quarter of the text (GzipPartSink's measurements),
  // and compressed dumps as much; reckoned here at a fifth, and at three times a compressed
  // dump's size.
  const bool compressed = (*dump)->compression() != input::DumpInput::Compression::None;
  const auto size = static_cast<double>(dumpSize);
  const double needed = compressed ? (request_.gzipParts ? 0.8 * size : 3.0 * size)
                                   : (request_.gzipParts ? size / 5.0 : size);
  // The target, or the nearest folder above it that exists.
  std::string folder = request_.targetDir.empty() ? "." : request_.targetDir;
  std::int64_t freeBytes = -1;
  while ((freeBytes = platform::freeBytesAt(folder)) < 0) {
    const std::size_t slash = folder.find_last_of("/\\");
    if (folder == "/" || folder == ".") return {};
    folder = slash == std::string::npos ? "." : slash == 0 ? "/" : folder.substr(0, slash);
  }
  const auto free = static_cast<double>(freeBytes);
  if (needed <= free) return {};
  return output::lowSpaceText(static_cast<std::uint64_t>(needed), static_cast<std::uint64_t>(free),
                              request_.targetDir);
}

Result<std::int64_t> SplitRun::earlierPartsToRemove() const {
  std::error_code ec;
  const auto target = std::filesystem::status(platform::pathOf(request_.targetDir), ec);
  if (!ec && std::filesystem::exists(target) && !std::filesystem::is_directory(target)) {
    return targetFolderError("write to", request_.targetDir, ENOTDIR);
  }
  auto parts = names_.earlierParts();
  if (!parts) return parts.error();
  return static_cast<std::int64_t>(parts->size());
}

Result<std::int64_t> SplitRun::removeWrittenParts() {
  // The run's own parts are now the «earlier» parts its manifest lists.
  auto removed = names_.removeEarlierParts();
  if (!removed) return removed.error();
  output::removeIncompleteMark(request_.targetDir, names_.baseName(), &names_);
  if (auto err = names_.recordParts(0)) return *err;
  removeCreatedDirs();
  return *removed;
}

Result<std::string> SplitRun::writeReadme(const std::string& maxSizeText,
                                          const std::string& version) {
  auto path = output::writeReadme(summary_, maxSizeText, version, &names_);
  if (path) summary_.readmePath = *path;
  return path;
}

MaybeError SplitRun::createTargetDir() {
  namespace fs = std::filesystem;
  // Each folder of the path in turn, split at either separator where the system takes both.
  const fs::path target = platform::pathOf(request_.targetDir);
  fs::path prefix;
  for (const fs::path& step : target) {
    prefix /= step;
    if (step.empty() || step == target.root_name() || step == target.root_directory()) continue;
    // The user's umask decides, as for the part files.
    std::error_code ec;
    if (fs::create_directory(prefix, ec)) {
      createdDirs_.push_back(platform::utf8Of(prefix));
      continue;
    }
    if (!ec) continue;  // there already, a folder
    std::error_code statError;
    if (fs::exists(fs::symlink_status(prefix, statError)) && !fs::is_directory(prefix, statError)) {
      return targetFolderError("make", platform::utf8Of(prefix), ENOTDIR);
    }
    return targetFolderError("make", platform::utf8Of(prefix),
                             ec.default_error_condition().value());
  }
  return std::nullopt;
}

void SplitRun::removeCreatedDirs() const {
  for (auto dir = createdDirs_.rbegin(); dir != createdDirs_.rend(); ++dir) {
    std::error_code ec;
    if (!std::filesystem::remove(platform::pathOf(*dir), ec)) break;
  }
}

void SplitRun::noteClientCommand(const sql::QueryPart& part) {
  if (part.type != sql::QueryPartType::Statement) return;
  std::string_view line = part.text();
  line.remove_prefix(std::min(line.size(), line.find_first_not_of(" \t\r\n")));
  std::size_t word = 0;
  if (line.starts_with("\\.")) {
    word = 2;
  } else if (line.size() > 6 && (line[6] == ' ' || line[6] == '\t') &&
             (line.substr(0, 6) == "source" || line.substr(0, 6) == "SOURCE")) {
    word = 6;
  } else {
    return;
  }
  std::string_view file = line.substr(word);
  while (!file.empty() && (file.front() == ' ' || file.front() == '\t')) file.remove_prefix(1);
  while (!file.empty() && (file.back() == '\n' || file.back() == '\r' || file.back() == ' ')) {
    file.remove_suffix(1);
  }
  if (!file.empty()) summary_.sourcedFiles.emplace_back(file);
}

void SplitRun::summarize(std::int64_t parts) {
  const split::Placement& place = *place_;
  summary_.partCount = parts;
  summary_.firstPart = parts > 0 ? names_.baseFileName(0) : std::string();
  summary_.lastPart = parts > 0 ? names_.baseFileName(parts - 1) : std::string();
  summary_.oversized.clear();
  for (const split::OversizedFile& f : place.oversizedFiles()) {
    output::OversizedPart part{names_.baseFileName(f.number), f.size, f.becauseOfClause, f.gzipSize,
                               f.notRows};
    // The placement saw the size that the SQL bound makes of a file: the file on disk may be
    // within the maximum, and only its SQL over the bound.
    if (sqlBound_ && sqlBound_->sqlSize(f.number) > summary_.maxSqlSize) {
      part.sqlSize = sqlBound_->sqlSize(f.number);
      part.sqlBound = summary_.maxSqlSize;
      platform::FileStatus status;
      if (platform::statusIn(names_.descriptor(), part.fileName.c_str(), status) == 0) {
        part.size = static_cast<std::uint64_t>(status.size);
      }
    }
    summary_.oversized.push_back(std::move(part));
  }
  summary_.dialect = dialect_->dialect;
  summary_.dialectAsked = request_.dialect != nullptr;
  summary_.needsClient = place.needsClient();
  summary_.selectsDatabase = place.selectsDatabase();
  summary_.clusterDump = clusterDump_;
  summary_.sessionWarnings.clear();
  for (const split::SessionWarning& w : place.sessionWarnings()) {
    summary_.sessionWarnings.push_back(output::sessionWarningText(w, names_));
  }
}

void SplitRun::work(std::unique_ptr<input::DumpInput> dump) {
  const std::int64_t total = dump->size();
  // A regular file is read ahead on another thread. Small dumps are not worth a thread and its
  // blocks; a pipe gives at most a pipe buffer at a time, and is read as it comes.
  std::unique_ptr<input::ReadAhead> ahead;
  if (total > static_cast<std::int64_t>(4 * input::ReadAhead::blockSize)) {
    ahead = input::ReadAhead::start(*dump, &canceled_);
  }
  sql::Scanner scanner(ahead ? static_cast<input::ByteSource&>(*ahead) : *dump, dialect_->lexicon);
  // A statement too long to hold in memory goes to disk beside its part, whose room it takes for
  // a while, not to a $TMPDIR that may be small (or memory, a tmpfs).
  scanner.setSpillFolder(request_.targetDir);
  sql::Parser parser(scanner, *dialect_);
  split::Placement& place = *place_;
  // A sink whose sizes depend on how the text comes in pieces gets heads and rows apart.
  parser.setWholeRuns(!sink_->sizesDependOnPieces());
  parser.setWithoutClient(sql::withoutClient(request_.importTool));
  parser.setToolCutsStatements(request_.importTool == sql::ImportTool::Adminer);
  sql::QueryPart part;
  MaybeError outcome;
  bool writeFailed = false;
  for (;;) {
    // A cancel during a long part reaches the parser as a failed read.
    if (auto err = parser.parseNext(part)) {
      // What the tool cannot run is told of the dump.
      if (err->code() == Errc::ToolCannotRun) {
        err = Error(Errc::ToolCannotRun, dumpText() + " " + err->message());
      }
      outcome = std::move(err);
      break;
    }
    if (part.type == sql::QueryPartType::End) break;
    if (part.clientCommand) noteClientCommand(part);
    if (auto err = place.addQueryPart(part)) {
      outcome = std::move(err);
      writeFailed = true;
      break;
    }
    partsSoFar_.store(place.fileCount(), std::memory_order_relaxed);
    reports_.progress(dump->bytesRead(), total);
    if (canceled_.requested()) {
      outcome = canceledError;
      break;
    }
  }
  ahead.reset();  // nothing more is read; bytesRead() stands
  // Once canceled, the run is stopped, whatever ended its reading: an input that ended or broke
  // at the same moment is no sign of a short or damaged dump (a producer killed by the same
  // Ctrl-C), nor is a reading that happened to get to the end. A failed write is still told.
  if (canceled_.requested() && !writeFailed) outcome = canceledError;
  const bool truncated = !outcome && (parser.endsInsideInsert() || parser.endsInsideCopy());
  // Whatever ended the run, the last file ends as a file end would, unless writing failed.
  // A run that stops before the dump's end commits what it wrote of an open transaction.
  MaybeError lastErr = place.addLastQueryPart(truncated, outcome.has_value() || truncated,
                                              outcome ? std::string_view() : part.text());
  const bool writeBroke = writeFailed || lastErr.has_value();
  if (!outcome) outcome = std::move(lastErr);
  if (!outcome && truncated) {
    outcome = Error(Errc::Truncated, parser.endsInsideCopy()
                                         ? "the dump ends inside the data of a COPY statement: it "
                                           "looks truncated"
                                         : "the dump ends inside an INSERT statement: it looks "
                                           "truncated");
  }
  // A regular file must have been read to the size it had when the run began; a compressed one
  // shows a change as a damaged stream instead.
  if (!outcome && total >= 0 && dump->compression() == input::DumpInput::Compression::None &&
      dump->bytesRead() != total) {
    outcome = Error(Errc::Io, "the dump changed while it was read: it held " +
                                  std::to_string(total) + " bytes when the split began, and " +
                                  std::to_string(dump->bytesRead()) + " bytes were read");
  }
  dump.reset();
  // A failed write leaves a part that is not whole: it goes, with every part begun after it.
  std::int64_t files = place.fileCount();
  if (writeBroke) {
    const split::PartSink::Removed removed = sink_->removeFrom(place.firstUnfinishedFile());
    files = removed.kept;
    if (removed.first >= 0) {
      summary_.firstRemovedPart = names_.baseFileName(removed.first);
      summary_.lastRemovedPart = names_.baseFileName(removed.last);
    }
  }
  summary_.complete = !outcome;
  partsComplete_.store(summary_.complete, std::memory_order_release);
  // Also after a stopped run, so that the parts there sort in the order they import.
  MaybeError renameErr = names_.equalizeDigits(files);
  if (!outcome) outcome = std::move(renameErr);
  // Also after a stopped or failed run: the next run into the target may remove these files. On
  // a full disk, the failed part's room is free again by now.
  MaybeError recordErr = names_.recordParts(files);
  if (!outcome) outcome = std::move(recordErr);
  // Text read before damage or binary data showed cannot be trusted, nor the parts made of it
  // (a gzip member is only known good at its trailer): they go, as the manifest lists them.
  if (outcome && !recordErr && files > 0 &&
      (outcome->code() == Errc::Damaged || outcome->code() == Errc::BinaryInput)) {
    auto removed = names_.removeEarlierParts();
    if (removed && !names_.recordParts(0)) {
      summary_.removedUntrustedParts = *removed;
      files = 0;
    }
  }
  summarize(files);
  // A plain part over the maximum is compressed once, here, to tell whether gzip parts would take
  // it.
  if (!outcome && !request_.gzipParts) {
    for (output::OversizedPart& p : summary_.oversized) {
      p.gzipSize = output::gzippedSizeOf(request_.targetDir + "/" + p.fileName,
                                         request_.maxPartSize, request_.gzipLevel);
    }
  }
  // Under the lock, so that no second run begins in the folder while it is written. A cancel
  // that came once the set was complete stops the run before it: the parts stay, whole.
  if (!outcome && files > 0 && !readmeMaxSize_.empty() && canceled_.requested()) {
    outcome = canceledError;
  }
  if (!outcome && files > 0 && !readmeMaxSize_.empty()) {
    auto readme = output::writeReadme(summary_, readmeMaxSize_, version_, &names_);
    if (readme) {
      summary_.readmePath = *readme;
    } else {
      outcome = readme.error();
    }
  }
  // A set left incomplete says so in the folder, where the user looks; a whole one takes away the
  // mark an earlier run left.
  if (summary_.complete) {
    output::removeIncompleteMark(request_.targetDir, names_.baseName(), &names_);
  } else if (files > 0) {
    (void)output::writeIncompleteMark(summary_, &names_);
  }
  // The parts, the readme and the manifest made durable, and the folder's entries, before the
  // run says that it is done.
  if (files > 0) {
    MaybeError syncErr = names_.syncTarget();
    if (!outcome) outcome = std::move(syncErr);
  }
  lock_.reset();
  if (files == 0) removeCreatedDirs();
  partsSoFar_.store(files, std::memory_order_relaxed);
  reports_.finished(outcome);
}

}  // namespace halvorix::run
