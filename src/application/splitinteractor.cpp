/*
 * Stands between the controller and the splitter: calls go down to the splitter, and an error that
 * split returns goes out through the status port. The splitter is built with that same port, so
 * both can report to one receiver. NewSplitInteractor sets up this sharing.
 */
#include "application/splitinteractor.h"

#include <utility>

namespace halvorix::application {

SplitInteractor::SplitInteractor(std::shared_ptr<run::Splitter> splitter_,
                                 std::shared_ptr<run::SplitStatusPort> statusPort_)
    : splitter(std::move(splitter_)), statusPort(std::move(statusPort_)) {}

Result<std::int64_t> SplitInteractor::EarlierPartsToRemove() const {
  return splitter->earlierPartsToRemove();
}

void SplitInteractor::ClearAndSplit() {
  // An error returned here is reported with an empty target path; without one, this method reports
  // nothing itself.
  if (MaybeError err = splitter->split()) {
    statusPort->done("", err);
  }
}

void SplitInteractor::CancelSplitting() { splitter->cancel(); }

Result<std::string> SplitInteractor::CreateReadme(const std::string& maxSize,
                                                  const std::string& version) const {
  return splitter->createReadme(maxSize, version);
}

std::int64_t SplitInteractor::PartFileCount() const { return splitter->partFileCount(); }

Result<std::int64_t> SplitInteractor::RemoveWrittenParts() const {
  return splitter->removeWrittenParts();
}

std::int64_t SplitInteractor::RemovedEarlierParts() const {
  return splitter->removedEarlierParts();
}

std::vector<std::string> SplitInteractor::SessionWarnings() const {
  return splitter->sessionWarnings();
}

std::vector<std::pair<std::string, std::uint64_t>> SplitInteractor::OversizedParts() const {
  std::vector<std::pair<std::string, std::uint64_t>> parts;
  // Copies name and size into plain pairs, in the splitter's order, so callers need no output
  // type. The list is empty when no part is oversized.
  for (const output::OversizedPart& f : splitter->oversizedFiles()) {
    parts.emplace_back(f.fileName, f.size);
  }
  return parts;
}

std::shared_ptr<SplitInteractor> NewSplitInteractor(
    std::string sqlFile, std::string targetPath, std::uint64_t maxFileSize,
    std::shared_ptr<run::SplitStatusPort> statusPort, run::SplitOptions options) {
  // statusPort is not moved here because the interactor needs it too; moved too early, it could
  // leave ClearAndSplit calling done on a null pointer.
  auto splitter = run::makeSplitter(std::move(sqlFile), std::move(targetPath), maxFileSize,
                                    statusPort, options);
  return std::make_shared<SplitInteractor>(std::move(splitter), std::move(statusPort));
}

}  // namespace halvorix::application
