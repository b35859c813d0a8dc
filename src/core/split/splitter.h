#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/split/partfilesink.h"
#include "core/split/placement.h"
#include "core/split/splitstatusport.h"
#include "errors/error.h"

namespace halvorix::core {

class countingReader;

// One split run: checks the dump, prepares the target directory, and runs the worker thread that
// reads the dump and hands its parts to the placement rules, which write the part files. Shared by
// its caller and its worker thread; it lives until both have let go.
class Splitter : public std::enable_shared_from_this<Splitter> {
 public:
  Splitter(std::string sqlFile, std::string targetPath, std::uint64_t maxFileSize,
           std::shared_ptr<SplitStatusPort> statusPort);
  ~Splitter();
  Splitter(const Splitter&) = delete;
  Splitter& operator=(const Splitter&) = delete;

  // Checks the dump, prepares the target directory and starts the worker thread. On an error
  // nothing runs and nothing is reported through the status port.
  [[nodiscard]] MaybeError Split();
  // Asks the worker to stop. Returns at once; the worker sees it within one read of the dump.
  void CancelSplitting();
  // Writes README.md into the target directory. Call it after Done.
  [[nodiscard]] MaybeError CreateReadme(const std::string& sizeUnit,
                                        const std::string& version) const;

  // After Done: how many part files the run wrote, the largest one's size, and those over the
  // maximum.
  std::int64_t PartFileCount() const noexcept { return place_.fileCount(); }
  std::uint64_t LargestPartFileSize() const noexcept { return place_.largestFileSize(); }
  std::vector<oversizedFile> OversizedFiles() const { return place_.oversizedFiles(); }
  // The path of part file `number`.
  std::string getFileName(std::int64_t number) const { return sink_.getFileName(number); }

  const std::string& SqlFile() const noexcept { return sqlFile; }
  const std::string& TargetPath() const noexcept { return targetPath; }
  std::uint64_t MaxFileSize() const noexcept { return maxFileSize; }

 private:
  [[nodiscard]] Result<bool> isTextFile() const;
  [[nodiscard]] MaybeError createTargetDir() const;
  [[nodiscard]] MaybeError doSplit(std::int64_t fileSize);
  void runWorker(std::unique_ptr<countingReader> input, std::int64_t fileSize);

  const std::string sqlFile;
  const std::string targetPath;
  const std::uint64_t maxFileSize;
  const std::shared_ptr<SplitStatusPort> statusPort;
  std::atomic<bool> canceled{false};

  partFileSink sink_;
  placement place_;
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
