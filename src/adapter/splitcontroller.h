#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "adapter/splitstatusrenderer.h"
#include "application/splitinteractor.h"
#include "errors/error.h"

namespace halvorix::adapter {

// The window's handle on one run. The window keeps the latest; the run's thread keeps it too, so
// it lives until both have let go.
class SplitController : public std::enable_shared_from_this<SplitController> {
 public:
  explicit SplitController(std::shared_ptr<application::SplitInteractor> splitInteractor);

  // Starts the run on a new thread and returns at once.
  void ClearAndSplit();
  // Asks the run to stop and returns at once; the run's last report follows later.
  void CancelSplitting();
  // Writes the readme of a finished run, on the calling thread.
  [[nodiscard]] MaybeError CreateReadme(const std::string& sizeUnit,
                                        const std::string& version) const;
  // The number of part files of a finished run, for the window's closing message.
  std::int64_t PartFileCount() const;

 private:
  const std::shared_ptr<application::SplitInteractor> splitInteractor;
};

// Builds the objects of one run: a presenter over statusRenderer, the interactor and its splitter.
// No file is touched. statusRenderer must outlive the run.
std::shared_ptr<SplitController> NewSplitController(std::string sqlFile, std::string targetPath,
                                                    std::uint64_t maxFileSize,
                                                    SplitStatusRenderer& statusRenderer);

}  // namespace halvorix::adapter
