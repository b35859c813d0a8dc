#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "adapter/splitstatusrenderer.h"
#include "application/splitinteractor.h"
#include "errors/error.h"

namespace halvorix::adapter {

// The window's handle on one run. The window keeps the latest; the run's thread keeps it too, so
// it lives until both have let go.
class SplitController : public std::enable_shared_from_this<SplitController> {
 public:
  explicit SplitController(std::shared_ptr<application::SplitInteractor> splitInteractor);

  // Before the run, on the calling thread (it reads the target folder only): how many part files
  // of an earlier split the run would remove, for the window to ask first; or the error the run
  // would be refused with, of kind Errc::NotWrittenBySplit when the target holds a file named like
  // a part that no split wrote.
  [[nodiscard]] Result<std::int64_t> EarlierPartsToRemove() const;
  // Starts the run on a new thread and returns at once.
  void ClearAndSplit();
  // Asks the run to stop and returns at once; the run's last report follows later.
  void CancelSplitting();
  // Writes the readme of a finished run, on the calling thread, and returns its path.
  [[nodiscard]] Result<std::string> CreateReadme(const std::string& maxSize,
                                                 const std::string& version) const;
  // After the run, for the window's closing message: the part files written, the part files of an
  // earlier run removed, and the part files over the maximum with their sizes.
  std::int64_t PartFileCount() const;
  std::int64_t RemovedEarlierParts() const;
  // After a run the user stopped: removes the part files it left (an incomplete set), on the
  // calling thread, and returns how many went.
  [[nodiscard]] Result<std::int64_t> RemoveWrittenParts() const;
  std::vector<std::pair<std::string, std::uint64_t>> OversizedParts() const;
  std::vector<std::string> SessionWarnings() const;

 private:
  const std::shared_ptr<application::SplitInteractor> splitInteractor;
};

// Builds the objects of one run: a presenter over statusRenderer, the interactor and its splitter.
// No file is touched. statusRenderer must outlive the run.
std::shared_ptr<SplitController> NewSplitController(std::string sqlFile, std::string targetPath,
                                                    std::uint64_t maxFileSize,
                                                    SplitStatusRenderer& statusRenderer,
                                                    run::SplitOptions options = {});

}  // namespace halvorix::adapter
