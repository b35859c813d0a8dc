/*
 * Forwards the window's calls to a SplitRun it owns and passes that run's reports on to a
 * SplitStatusPort. Control goes down from split() to the run's start(); progress and the end come
 * back up through the private SplitReports overrides. What the run wrote is read from its summary,
 * which is complete only once the run has reported its end.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/run/splitoptions.h"
#include "core/run/splitrun.h"
#include "core/run/splitstatusport.h"
#include "errors/error.h"

namespace halvorix::run {

// The window's older way to a run: a SplitRun behind the calls it used. It goes once the window
// uses SplitRun itself.
class Splitter final : private SplitReports {
 public:
  Splitter(std::string sqlFile, std::string targetPath, std::uint64_t maxFileSize,
           std::shared_ptr<SplitStatusPort> statusPort, SplitOptions options = {});

  [[nodiscard]] Result<std::int64_t> earlierPartsToRemove() const {
    return run_.earlierPartsToRemove();
  }
  [[nodiscard]] MaybeError split() { return run_.start(); }
  void cancel() { run_.cancel(); }
  static void removeUnfinishedFiles() noexcept { SplitRun::removeUnfinishedFiles(); }
  [[nodiscard]] Result<std::string> createReadme(const std::string& maxSize,
                                                 const std::string& version) {
    return run_.writeReadme(maxSize, version);
  }
  // Reads an atomic, so it may be called from any thread while the run goes, unlike the getters
  // that read the summary.
  std::int64_t partFileCount() const noexcept { return run_.partsSoFar(); }
  // Returns a copy, which stays valid after the Splitter is gone.
  std::vector<output::OversizedPart> oversizedFiles() const { return run_.summary().oversized; }
  std::vector<std::string> sessionWarnings() const { return run_.summary().sessionWarnings; }
  std::string fileName(std::int64_t number) const { return run_.partPath(number); }
  std::int64_t removedEarlierParts() const noexcept { return run_.summary().removedEarlierParts; }
  [[nodiscard]] Result<std::int64_t> removeWrittenParts() { return run_.removeWrittenParts(); }

 private:
  void progress(std::int64_t bytesRead, std::int64_t total) override {
    statusPort_->progress(bytesRead, total);
  }
  void finished(const MaybeError& err) override {
    statusPort_->done(run_.request().targetDir, err);
  }

  // Declared before run_ and so destroyed after it: the destructor of run_ cancels and waits for
  // its thread, which may still report through this port until then.
  const std::shared_ptr<SplitStatusPort> statusPort_;
  SplitRun run_;
};

inline std::shared_ptr<Splitter> makeSplitter(std::string sqlFile, std::string targetPath,
                                              std::uint64_t maxFileSize,
                                              std::shared_ptr<SplitStatusPort> statusPort,
                                              SplitOptions options = {}) {
  return std::make_shared<Splitter>(std::move(sqlFile), std::move(targetPath), maxFileSize,
                                    std::move(statusPort), options);
}

inline std::string pureFileName(const std::string& file) { return partNameOf(file); }

}  // namespace halvorix::run
