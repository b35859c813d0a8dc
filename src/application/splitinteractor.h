#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/run/splitstatusport.h"
#include "core/run/splitter.h"
#include "errors/error.h"

namespace halvorix::application {

// The split use case: runs one split and reports a failure that happens before the split's worker
// starts. Shared by the controller and the controller's thread.
class SplitInteractor {
 public:
  SplitInteractor(std::shared_ptr<run::Splitter> splitter,
                  std::shared_ptr<run::SplitStatusPort> statusPort);

  // Before the run, on the calling thread: how many part files of an earlier split the run would
  // remove, or the error it would be refused with; kind Errc::NotWrittenBySplit when the target
  // holds a file named like a part that no split wrote. Writes nothing.
  [[nodiscard]] Result<std::int64_t> EarlierPartsToRemove() const;
  // Runs Splitter::Split on the calling thread. When it fails, reports Done with an empty target
  // path and the error; otherwise the worker reports from now on.
  void ClearAndSplit();
  // Asks the run to stop; returns at once.
  void CancelSplitting();
  // Writes the readme of a finished run and returns its path; the error is passed on unchanged.
  // `maxSize` is the maximum as the user gave it («1.5 MB»).
  [[nodiscard]] Result<std::string> CreateReadme(const std::string& maxSize,
                                                 const std::string& version) const;
  // After the run: the number of part files it wrote, the part files of an earlier run it
  // removed, and the paths and sizes of the part files over the maximum.
  std::int64_t PartFileCount() const;
  std::int64_t RemovedEarlierParts() const;
  // After a stopped run: removes the part files it left; see Splitter::RemoveWrittenParts.
  [[nodiscard]] Result<std::int64_t> RemoveWrittenParts() const;
  std::vector<std::pair<std::string, std::uint64_t>> OversizedParts() const;
  // After the run: what later part files run otherwise than the dump's one session would; see
  // Splitter::SessionWarnings.
  std::vector<std::string> SessionWarnings() const;

 private:
  const std::shared_ptr<run::Splitter> splitter;
  const std::shared_ptr<run::SplitStatusPort> statusPort;
};

// The interactor of one run, with its splitter; both report to statusPort.
std::shared_ptr<SplitInteractor> NewSplitInteractor(
    std::string sqlFile, std::string targetPath, std::uint64_t maxFileSize,
    std::shared_ptr<run::SplitStatusPort> statusPort, run::SplitOptions options = {});

}  // namespace halvorix::application
