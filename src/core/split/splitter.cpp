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
#include "core/sql/parser.h"
#include "core/split/platformerror.h"
#include "core/sql/scanner.h"
#include "core/sql/utf8.h"

namespace halvorix::core {

namespace {

// How much of the dump's first line the text check reads.
constexpr std::size_t firstLineLimit = 64 * 1024;

// The text of a statement as it must stand in a preamble: ended by «;» whatever delimiter it
// carried in the dump, and by a line feed.
std::string asPreambleStatement(const queryPart& qp) {
  std::string text = qp.String();
  for (std::size_t i = qp.Tokens.size(); i-- > 0;) {
    if (qp.Tokens[i].Type == tokenTypeQueryTerminator) {
      if (qp.Literal(i) != ";") text.replace(qp.Tokens[i].Begin, qp.Tokens[i].Size, ";");
      return text;
    }
    if (qp.Tokens[i].Type != tokenTypeWhitespace) break;
  }
  // The dump ended without a terminator: end the statement here.
  text += ";\n";
  return text;
}

// A client command line without the whitespace that stood before it.
std::string asCommandLine(const queryPart& qp) {
  std::string_view text = qp.String();
  const std::size_t b = text.find_first_not_of(" \t\r\n\xEF\xBB\xBF");
  std::string line(text.substr(b == std::string_view::npos ? text.size() : b));
  if (line.empty() || line.back() != '\n') line += '\n';
  return line;
}

bool isRowContinuation(const queryPart& qp) {
  return qp.Type == queryPartTypeInsertValue || qp.Type == queryPartTypeInsertFinish;
}

}  // namespace

Splitter::Splitter(std::string sqlFile_, std::string targetPath_, std::uint64_t maxFileSize_,
                   std::shared_ptr<SplitStatusPort> statusPort_)
    : sqlFile(std::move(sqlFile_)),
      targetPath(std::move(targetPath_)),
      maxFileSize(maxFileSize_),
      statusPort(std::move(statusPort_)) {}

Splitter::~Splitter() = default;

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
  const std::size_t dot = base.rfind('.');
  return std::string(dot == std::string_view::npos ? base : base.substr(0, dot));
}

std::string proposeTargetDirectory(const std::string& dump) {
  std::string_view path = dump;
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const std::size_t slash = path.rfind('/');
  std::string_view directory = slash == std::string_view::npos ? "." : path.substr(0, slash);
  while (!directory.empty() && directory.back() == '/') directory.remove_suffix(1);
  return std::string(directory) + "/" + getPureFilename(dump) + "_split";
}

std::string Splitter::getFileName(std::int64_t number) const {
  char digits[32];
  std::snprintf(digits, sizeof digits, "%0*lld", padding, static_cast<long long>(number));
  return targetPath + "/" + getPureFilename(sqlFile) + "_" + digits + ".sql";
}

// ---------------------------------------------------------------------------------------------
// Placing parts into files

bool Splitter::statementWillCreateNewFile(std::uint64_t toBeAdded) const {
  return bytesWrittenToFile + toBeAdded >= threshold();
}

bool Splitter::willCreateNewFile(std::uint64_t sizeOfStaged, std::uint64_t nextSize) const {
  return !statementWillCreateNewFile(sizeOfStaged) &&
         statementWillCreateNewFile(sizeOfStaged + nextSize);
}

Splitter::lastPart Splitter::lastPartAfter(const queryPart& qp) {
  if (qp.Type == queryPartTypeInsertStart) {
    // A head followed by rows ends with VALUES (and whitespace); one that ends with «;» is a
    // whole statement.
    for (std::size_t i = qp.Tokens.size(); i-- > 0;) {
      if (qp.Tokens[i].Type == tokenTypeWhitespace) continue;
      return qp.Tokens[i].Type == tokenTypeValues ? lastPartInsertStart : lastPartOther;
    }
  }
  if (qp.Type == queryPartTypeInsertValue && !qp.Tokens.empty() &&
      qp.Tokens.back().Type != tokenTypeComma &&
      qp.Tokens.back().Type != tokenTypeQueryTerminator) {
    return lastPartOpenInsertValue;
  }
  return lastPartOther;
}

bool Splitter::beginsNewFile(const queryPart& qp, std::uint64_t size, lastPart last) const {
  switch (last) {
    case lastPartNone:             // a file never holds only its preamble
    case lastPartOpenInsertValue:  // the rest of the statement follows its last row
      return false;
    case lastPartInsertStart:  // a head never ends a file
      if (qp.Type == queryPartTypeInsertValue) return false;
      break;
    case lastPartOther:
      break;
  }
  if (qp.Type == queryPartTypeInsertFinish) return false;  // it may use the reserve
  return size + qp.Size() >= threshold();
}

std::string Splitter::preamble(const queryPart& qp) const {
  std::string text;
  if (sandboxLine) text += *sandboxLine;
  for (const std::string& set : queryPartsSet.statements()) text += set;
  if (queryPartLastUse) text += *queryPartLastUse;
  if (delimiterCommand) text += *delimiterCommand;
  if (insertStartRemembered && qp.Type != queryPartTypeInsertStart) {
    text += queryPartLastQueryPartTypeInsertStart;
  }
  return text;
}

// Records what later preambles must repeat once `qp` is written.
void Splitter::remember(const queryPart& qp) {
  switch (qp.Type) {
    case queryPartTypeSetQuery:
      queryPartsSet.add(asPreambleStatement(qp));
      break;
    case queryPartTypeDelimiter: {
      std::string line = asCommandLine(qp);
      // The line begins with the nine letters of DELIMITER.
      if (delimiterOfCommand(std::string_view(line).substr(9)) == ";") {
        delimiterCommand.reset();
      } else {
        delimiterCommand = std::move(line);
      }
      break;
    }
    case queryPartTypeSandbox:
      sandboxLine = asCommandLine(qp);
      break;
    default:
      break;
  }
}

MaybeError Splitter::addQueryPart(queryPart& qp) {
  if (!queryPartStaging) {
    queryPartStaging.emplace();
    std::swap(*queryPartStaging, qp);
    return std::nullopt;
  }
  if (auto err = addStaged(qp)) return err;
  std::swap(*queryPartStaging, qp);
  return std::nullopt;
}

MaybeError Splitter::addLastQueryPart() {
  if (!queryPartStaging) return std::nullopt;
  MaybeError err = addStaged(*queryPartStaging);
  queryPartStaging.reset();
  return err;
}

// Writes the staged part S; `next` is the part that follows it.
MaybeError Splitter::addStaged(const queryPart& next) {
  queryPart& s = *queryPartStaging;
  if (s.Type == queryPartTypeInsertStart) {
    queryPartLastQueryPartTypeInsertStart.assign(s.String());
    insertStartRemembered = true;
  } else if (!isRowContinuation(s)) {
    insertStartRemembered = false;
  }
  if (s.Type == queryPartTypeUseQuery) queryPartLastUse = asPreambleStatement(s);

  // Where S goes: a new file when it does not fit; an INSERT head also when its first row would
  // not fit after it, so that the head begins the new file instead of ending this one.
  bool newFile = beginsNewFile(s, bytesWrittenToFile, lastInFile);
  if (!newFile && s.Type == queryPartTypeInsertStart && lastInFile != lastPartNone &&
      willCreateNewFile(s.Size(), next.Size())) {
    newFile = true;
  }

  // Whether the next part begins a new file after S: then S is the last part of its file, and a
  // row there ends the statement in this file.
  const std::string preambleText = newFile ? preamble(s) : std::string();
  const std::uint64_t sizeAfterS = (newFile ? preambleText.size() : bytesWrittenToFile) + s.Size();
  const bool nextBeginsNewFile = beginsNewFile(next, sizeAfterS, lastPartAfter(s));
  if (nextBeginsNewFile) s.TerminateStatement();

  if (auto err = finishInserts(s)) return err;
  MaybeError err = writeQueryPartToFile(s, newFile ? &preambleText : nullptr);
  remember(s);
  if (err) return err;

  if (nextBeginsNewFile && s.Type == queryPartTypeInsertValue && isRowContinuation(next)) {
    filesEndingWithInserts.push_back(fileNumber - 1);
    sizesOfFilesEndingWithInserts.push_back(bytesWrittenToFile);
  }
  if (!isRowContinuation(next) || &next == &s) {
    // The statement is over: its head is not repeated any more, and files that ended inside it
    // wait for no finishing clause.
    insertStartRemembered = false;
    filesEndingWithInserts.clear();
    sizesOfFilesEndingWithInserts.clear();
  }
  return std::nullopt;
}

MaybeError Splitter::writeQueryPartToFile(const queryPart& qp, const std::string* preambleText) {
  if (preambleText != nullptr) {
    if (auto err = openNewFile()) return err;
    if (auto err = writeText(*preambleText)) return err;
  }
  MaybeError err = writeText(qp.String());
  lastInFile = lastPartAfter(qp);
  return err;
}

MaybeError Splitter::writeText(std::string_view text) {
  bytesWrittenToFile += text.size();
  largestFileSize = std::max(largestFileSize, bytesWrittenToFile);
  return currentFile.write(text);
}

MaybeError Splitter::openNewFile() {
  MaybeError err = currentFile.close();
  MaybeError createErr = currentFile.create(getFileName(fileNumber));
  bytesWrittenToFile = 0;
  lastInFile = lastPartNone;
  ++fileNumber;
  return err ? err : createErr;
}

MaybeError Splitter::closeCurrentFile() { return currentFile.close(); }

MaybeError Splitter::finishInserts(const queryPart& qp) {
  if (qp.Type != queryPartTypeInsertFinish) return std::nullopt;
  while (!filesEndingWithInserts.empty()) {
    const std::string path = getFileName(filesEndingWithInserts.front());
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return platformError("open", path);
    // The file ends with the «;» that closed its last row: the clause goes in its place.
    (void)::lseek(fd, -1, SEEK_END);
    MaybeError err = writeAll(fd, "\n", path);
    if (!err) err = writeAll(fd, qp.String(), path);
    if (::close(fd) != 0 && !err) err = platformError("close", path);
    if (err) return err;
    largestFileSize = std::max(largestFileSize, sizesOfFilesEndingWithInserts.front() + qp.Size());
    // A file that has its clause is off the list, so that a retry never appends it twice.
    filesEndingWithInserts.erase(filesEndingWithInserts.begin());
    sizesOfFilesEndingWithInserts.erase(sizesOfFilesEndingWithInserts.begin());
  }
  return std::nullopt;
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

  const auto amountOfParts = static_cast<std::int64_t>(
      std::ceil(static_cast<double>(st.st_size) / static_cast<double>(maxFileSize)));
  padding = static_cast<int>(std::to_string(amountOfParts).size());
  fileNumber = 0;
  bytesWrittenToFile = 0;
  queryPartStaging.reset();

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
  if (nl != std::string_view::npos) {
    line = line.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  } else if (got == head.size()) {
    line = {};  // a first line longer than the line reader holds is not checked
  }
  return isValidUTF8(line);
}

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
  auto input = std::make_unique<countingReader>(fd, sqlFile);
  if (auto err = openNewFile()) return err;
  filesEndingWithInserts.clear();
  sizesOfFilesEndingWithInserts.clear();
  queryPartsSet.clear();
  queryPartLastUse.reset();
  // A cancel that came while the dump was being checked is kept: a Splitter serves one run, so
  // the flag starts false, and clearing it here would lose the user's request.
  try {
    std::thread([self = shared_from_this(), in = std::move(input), fileSize]() mutable {
      self->runWorker(std::move(in), fileSize);
    }).detach();
  } catch (const std::system_error& e) {
    (void)currentFile.close();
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
    if (auto err = p.parseNext(part)) {
      outcome = std::move(err);
      break;
    }
    if (part.Type == queryPartTypeEOFParse) break;
    if (auto err = addQueryPart(part)) {
      outcome = std::move(err);
      break;
    }
    statusPort->Progress(input->read, fileSize);
    if (canceled.load(std::memory_order_relaxed)) {
      outcome = ErrorCanceled;
      break;
    }
  }
  MaybeError lastErr = addLastQueryPart();
  MaybeError closeErr = currentFile.close();
  input.reset();
  if (!outcome) outcome = lastErr ? std::move(lastErr) : std::move(closeErr);
  statusPort->Done(targetPath, outcome);
}

}  // namespace halvorix::core
