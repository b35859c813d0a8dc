#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/split/partfile.h"
#include "core/sql/querypart.h"
#include "core/sql/sessionsettings.h"
#include "core/split/splitstatusport.h"
#include "errors/error.h"

namespace halvorix::core {

// Bytes below the maximum that a part file keeps free for an ON DUPLICATE KEY UPDATE clause that
// is appended to it later.
inline constexpr std::int64_t spareSizeForQueryPartTypeInsertFinish = 1000;

// The smallest maximum part size a split accepts: the reserve plus one byte.
inline constexpr std::uint64_t minimumMaxFileSize = spareSizeForQueryPartTypeInsertFinish + 1;

// One split run: checks the dump, runs the worker that reads it, and writes the numbered part
// files. Shared by its caller and its worker thread; it lives until both have let go.
class Splitter : public std::enable_shared_from_this<Splitter> {
 public:
  Splitter(std::string sqlFile, std::string targetPath, std::uint64_t maxFileSize,
           std::shared_ptr<SplitStatusPort> statusPort);
  ~Splitter();
  Splitter(const Splitter&) = delete;
  Splitter& operator=(const Splitter&) = delete;

  // Checks the dump, prepares the target directory and part file 0, and starts the worker thread.
  // On an error nothing runs and nothing is reported through the status port.
  [[nodiscard]] MaybeError Split();
  // Asks the worker to stop after the part it is working on. Returns at once.
  void CancelSplitting();
  // Writes README.md into the target directory. Call it after Done.
  [[nodiscard]] MaybeError CreateReadme(const std::string& sizeUnit,
                                        const std::string& version) const;

  // After Done: how many part files the run wrote, and the size of the largest.
  std::int64_t PartFileCount() const noexcept { return fileNumber; }
  std::uint64_t LargestPartFileSize() const noexcept { return largestFileSize; }

  const std::string& SqlFile() const noexcept { return sqlFile; }
  const std::string& TargetPath() const noexcept { return targetPath; }
  std::uint64_t MaxFileSize() const noexcept { return maxFileSize; }

  // --- The run's steps; public so that tests can drive them one at a time.
  [[nodiscard]] Result<bool> isTextFile() const;
  [[nodiscard]] MaybeError createTargetDir() const;
  [[nodiscard]] MaybeError doSplit(std::int64_t fileSize);
  // Takes the next part; writes the part staged before it. `qp` is swapped with the staged part,
  // so afterwards it holds storage the caller may reuse.
  [[nodiscard]] MaybeError addQueryPart(queryPart& qp);
  // The final add: writes the staged part, with itself as the part that follows it.
  [[nodiscard]] MaybeError addLastQueryPart();
  [[nodiscard]] MaybeError openNewFile();
  // Flushes and closes the current part file.
  [[nodiscard]] MaybeError closeCurrentFile();
  std::string getFileName(std::int64_t number) const;
  void setPadding(int digits) { padding = digits; }

 private:
  // What the current file holds last, as far as the placement of the next part is concerned.
  enum lastPart : std::uint8_t {
    lastPartNone,             // nothing but the preamble: the next part stays in this file
    lastPartOther,            // any part after which a new file may begin
    lastPartInsertStart,      // an INSERT head: its first row follows it in the same file
    lastPartOpenInsertValue,  // a row ending neither with «,» nor «;»: what follows belongs to it
  };
  static lastPart lastPartAfter(const queryPart& qp);

  bool willCreateNewFile(std::uint64_t sizeOfStaged, std::uint64_t nextSize) const;
  bool statementWillCreateNewFile(std::uint64_t toBeAdded) const;
  // Whether part `qp` begins a new file when the current file holds `size` bytes and ends with
  // `last`.
  bool beginsNewFile(const queryPart& qp, std::uint64_t size, lastPart last) const;
  std::uint64_t threshold() const noexcept {
    return maxFileSize - static_cast<std::uint64_t>(spareSizeForQueryPartTypeInsertFinish);
  }
  [[nodiscard]] MaybeError finishInserts(const queryPart& qp);
  // Writes the part; with a preamble, into a new file that begins with it.
  [[nodiscard]] MaybeError writeQueryPartToFile(const queryPart& qp,
                                                const std::string* preambleText);
  [[nodiscard]] MaybeError writeText(std::string_view text);
  std::string preamble(const queryPart& qp) const;
  void remember(const queryPart& qp);
  [[nodiscard]] MaybeError addStaged(const queryPart& next);
  void runWorker(std::unique_ptr<class countingReader> input, std::int64_t fileSize);

  const std::string sqlFile;
  const std::string targetPath;
  const std::uint64_t maxFileSize;
  const std::shared_ptr<SplitStatusPort> statusPort;
  std::atomic<bool> canceled{false};

  partFile currentFile;
  std::int64_t fileNumber = 0;
  std::uint64_t bytesWrittenToFile = 0;
  lastPart lastInFile = lastPartNone;
  std::uint64_t largestFileSize = 0;
  int padding = 1;
  std::optional<queryPart> queryPartStaging;
  // The remembered INSERT head's text; its storage is kept between statements, so that dumps of
  // one-row INSERT statements do not allocate for every row.
  std::string queryPartLastQueryPartTypeInsertStart;
  bool insertStartRemembered = false;
  sessionSettings queryPartsSet;                // the SET statements, each ending with «;»
  std::optional<std::string> queryPartLastUse;  // its text, ending with «;»
  std::optional<std::string> delimiterCommand;  // the DELIMITER line in force, unless «;»
  std::optional<std::string> sandboxLine;
  std::vector<std::int64_t> filesEndingWithInserts;
  std::vector<std::uint64_t> sizesOfFilesEndingWithInserts;
};

std::shared_ptr<Splitter> NewSplitter(std::string sqlFile, std::string targetPath,
                                      std::uint64_t maxFileSize,
                                      std::shared_ptr<SplitStatusPort> statusPort);

// The base name of the dump without its last extension.
std::string getPureFilename(const std::string& file);

// The target directory proposed for a dump: its directory («.» for a bare name), then its name
// without the last extension and "_split". /data/dump.sql gives /data/dump_split.
std::string proposeTargetDirectory(const std::string& dump);

}  // namespace halvorix::core
