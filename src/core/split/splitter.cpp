/*
 * Checks a dump in the caller's thread, then splits it in a detached worker. The worker pulls
 * parts from the parser and hands them to place_, which writes them through sink_, while
 * statusPort hears of the progress. What fails before the worker starts is returned by Split;
 * later failures arrive in Done. The atomic canceled flag carries a stop request to the worker.
 */
#include "core/split/splitter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <system_error>
#include <thread>

#include "core/split/countingreader.h"
#include "core/split/partfile.h"
#include "core/split/platformerror.h"
#include "core/sql/parser.h"
#include "core/sql/scanner.h"
#include "core/sql/utf8.h"

namespace halvorix::core {

namespace {

// How much of the dump's first line the text check reads.
constexpr std::size_t firstLineLimit = 64 * 1024;

}  // namespace

// sink_ is built from the members because the parameters have been moved from by then, so the
// members' order in the class matters.
Splitter::Splitter(std::string sqlFile_, std::string targetPath_, std::uint64_t maxFileSize_,
                   std::shared_ptr<SplitStatusPort> statusPort_)
    : sqlFile(std::move(sqlFile_)),
      targetPath(std::move(targetPath_)),
      maxFileSize(maxFileSize_),
      statusPort(std::move(statusPort_)),
      sink_(targetPath, getPureFilename(sqlFile)),
      place_(maxFileSize, sink_) {}

Splitter::~Splitter() = default;

// A shared_ptr must own the object: doSplit calls shared_from_this, which throws std::bad_weak_ptr
// otherwise.
std::shared_ptr<Splitter> NewSplitter(std::string sqlFile, std::string targetPath,
                                      std::uint64_t maxFileSize,
                                      std::shared_ptr<SplitStatusPort> statusPort) {
  return std::make_shared<Splitter>(std::move(sqlFile), std::move(targetPath), maxFileSize,
                                    std::move(statusPort));
}

std::string getPureFilename(const std::string& file) {
  std::string_view path = file;
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  if (path.empty()) return ".";
  const std::size_t slash = path.rfind('/');
  std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (base.empty()) base = "/";
  // Only the last extension goes: dump.sql.gz gives dump.sql, and .sql gives an empty name.
  const std::size_t dot = base.rfind('.');
  return std::string(dot == std::string_view::npos ? base : base.substr(0, dot));
}

std::string proposeTargetDirectory(const std::string& dump) {
  std::string_view path = dump;
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const std::size_t slash = path.rfind('/');
  // For /dump.sql this is empty, and the slash added below makes it /dump_split.
  std::string_view directory = slash == std::string_view::npos ? "." : path.substr(0, slash);
  while (!directory.empty() && directory.back() == '/') directory.remove_suffix(1);
  return std::string(directory) + "/" + getPureFilename(dump) + "_split";
}

// ---------------------------------------------------------------------------------------------
// The run

MaybeError Splitter::Split() {
  if (maxFileSize < minimumMaxFileSize) {
    return Error("the maximum part size must be at least " + std::to_string(minimumMaxFileSize) +
                 " bytes");
  }
  struct stat st {};
  if (::stat(sqlFile.c_str(), &st) != 0) return platformError("stat", sqlFile);
  const Result<bool> text = isTextFile();
  if (!text) return text.error();
  if (!*text) return ErrorIsBinaryFile;

  // An estimate, used only for the padding: 25,000,000 bytes at 1,000,000 each give 25, so 2
  // digits. Repeated preambles and reserved room can make the real count higher.
  const auto amountOfParts = static_cast<std::int64_t>(
      std::ceil(static_cast<double>(st.st_size) / static_cast<double>(maxFileSize)));
  sink_.setPadding(static_cast<int>(std::to_string(amountOfParts).size()));

  // Comes after the checks, so that a refused dump leaves no new directory.
  if (auto err = createTargetDir()) return err;
  return doSplit(static_cast<std::int64_t>(st.st_size));
}

void Splitter::CancelSplitting() { canceled.store(true, std::memory_order_relaxed); }

Result<bool> Splitter::isTextFile() const {
  const int fd = ::open(sqlFile.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return platformError("open", sqlFile);
  std::string head(firstLineLimit, '\0');
  std::size_t got = 0;
  while (got < head.size()) {
    const ssize_t n = ::read(fd, head.data() + got, head.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // read failures are not reported here; the split itself reports them
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  std::string_view line(head.data(), got);
  const std::size_t nl = line.find('\n');
  // A cut at 65,536 bytes could split a multi-byte character and make valid text look binary.
  if (nl != std::string_view::npos) {
    line = line.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  } else if (got == head.size()) {
    line = {};  // a first line longer than the line reader holds is not checked
  }
  return isValidUTF8(line);
}

// Creates missing directories from the top down: /data/out tries /data, then /data/out. Prefixes
// that are empty or end with a slash, as a leading, doubled or trailing slash gives, are skipped.
MaybeError Splitter::createTargetDir() const {
  std::string prefix;
  std::size_t pos = 0;
  while (pos <= targetPath.size()) {
    std::size_t slash = targetPath.find('/', pos);
    if (slash == std::string::npos) slash = targetPath.size();
    prefix = targetPath.substr(0, slash);
    pos = slash + 1;
    if (prefix.empty() || prefix.back() == '/') continue;
    if (::mkdir(prefix.c_str(), 0700) == 0) continue;
    // Saved before stat can overwrite it.
    const int e = errno;
    struct stat st {};
    if (e == EEXIST && ::stat(prefix.c_str(), &st) == 0) {
      if (S_ISDIR(st.st_mode)) continue;
      return platformError("mkdir", prefix, ENOTDIR);
    }
    return platformError("mkdir", prefix, e);
  }
  return std::nullopt;
}

MaybeError Splitter::doSplit(std::int64_t fileSize) {
  const int fd = ::open(sqlFile.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return platformError("open", sqlFile);
  auto input = std::make_unique<countingReader>(fd, sqlFile, &canceled);
  // A cancel that came while the dump was being checked is kept: a Splitter serves one run, so
  // the flag starts false, and clearing it here would lose the user's request.
  try {
    // self keeps the Splitter alive until the worker returns, even if the caller lets go. Nothing
    // joins the thread, so Done is the sign that the run is over.
    std::thread([self = shared_from_this(), in = std::move(input), fileSize]() mutable {
      self->runWorker(std::move(in), fileSize);
    }).detach();
  } catch (const std::system_error& e) {
    return Error(std::string("start the split: ") + e.what());
  }
  return std::nullopt;
}

void Splitter::runWorker(std::unique_ptr<countingReader> input, std::int64_t fileSize) {
  scanner s(*input);
  parser p(s);
  queryPart part;
  MaybeError outcome;
  for (;;) {
    // A cancel during a long part reaches the parser as a failed read.
    if (auto err = p.parseNext(part)) {
      outcome = std::move(err);
      break;
    }
    if (part.Type == queryPartTypeEOFParse) break;
    place_.setDialect(p.dialect());
    if (auto err = place_.addQueryPart(part)) {
      outcome = std::move(err);
      break;
    }
    statusPort->Progress(input->read, fileSize);
    if (canceled.load(std::memory_order_relaxed)) {
      outcome = ErrorCanceled;
      break;
    }
  }
  // Set only after a clean end of input, so a cancelled or failed run is not called truncated. The
  // add below is needed on every path, because placement holds one part back.
  const bool truncated = !outcome && p.endsInsideInsert();
  // Whatever ended the run, the last file ends as a file end would, unless writing failed.
  // A run that stops before the dump's end commits what it wrote of an open transaction.
  MaybeError lastErr = place_.addLastQueryPart(truncated, outcome.has_value() || truncated);
  // The earliest failure wins: a parse, placement or cancel error hides one from the last add,
  // which in turn hides the truncation.
  if (!outcome) outcome = std::move(lastErr);
  if (!outcome && truncated) {
    outcome = Error("the dump ends inside an INSERT statement: it looks truncated");
  }
  // fileSize was taken before the worker started: a dump of 1,000 bytes that has grown to 1,200 by
  // the time it is read ends here.
  if (!outcome && input->read != fileSize) {
    outcome = Error("the dump changed while it was read: it held " + std::to_string(fileSize) +
                    " bytes when the split began, and " + std::to_string(input->read) +
                    " bytes were read");
  }
  // s and p still refer to the reader, so neither may be used after this.
  input.reset();
  // Comes last, because the caller may read the counts and write the README from here on.
  statusPort->Done(targetPath, outcome);
}

}  // namespace halvorix::core
