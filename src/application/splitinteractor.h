#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/split/splitstatusport.h"
#include "core/split/splitter.h"
#include "errors/error.h"

namespace halvorix::application {

// The split use case: runs one split and reports a failure that happens before the split's worker
// starts. Shared by the controller and the controller's thread.
class SplitInteractor {
 public:
  SplitInteractor(std::shared_ptr<core::Splitter> splitter,
                  std::shared_ptr<core::SplitStatusPort> statusPort);

  // Runs Splitter::Split on the calling thread. When it fails, reports Done with an empty target
  // path and the error; otherwise the worker reports from now on.
  void ClearAndSplit();
  // Asks the run to stop; returns at once.
  void CancelSplitting();
  // Writes the readme of a finished run; the error is passed on unchanged.
  [[nodiscard]] MaybeError CreateReadme(const std::string& sizeUnit,
                                        const std::string& version) const;
  // The number of part files of a finished run.
  std::int64_t PartFileCount() const;

 private:
  const std::shared_ptr<core::Splitter> splitter;
  const std::shared_ptr<core::SplitStatusPort> statusPort;
};

// The interactor of one run, with its splitter; both report to statusPort.
std::shared_ptr<SplitInteractor> NewSplitInteractor(
    std::string sqlFile, std::string targetPath, std::uint64_t maxFileSize,
    std::shared_ptr<core::SplitStatusPort> statusPort);

}  // namespace halvorix::application
