#include "application/splitinteractor.h"

#include <utility>

namespace halvorix::application {

SplitInteractor::SplitInteractor(std::shared_ptr<core::Splitter> splitter_,
                                 std::shared_ptr<core::SplitStatusPort> statusPort_)
    : splitter(std::move(splitter_)), statusPort(std::move(statusPort_)) {}

Result<std::int64_t> SplitInteractor::EarlierPartsToRemove() const {
  return splitter->EarlierPartsToRemove();
}

void SplitInteractor::ClearAndSplit() {
  if (MaybeError err = splitter->Split()) {
    statusPort->Done("", err);
  }
}

void SplitInteractor::CancelSplitting() { splitter->CancelSplitting(); }

Result<std::string> SplitInteractor::CreateReadme(const std::string& maxSize,
                                                  const std::string& version) const {
  return splitter->CreateReadme(maxSize, version);
}

std::int64_t SplitInteractor::PartFileCount() const { return splitter->PartFileCount(); }

Result<std::int64_t> SplitInteractor::RemoveWrittenParts() const {
  return splitter->RemoveWrittenParts();
}

std::int64_t SplitInteractor::RemovedEarlierParts() const {
  return splitter->RemovedEarlierParts();
}

std::vector<std::string> SplitInteractor::SessionWarnings() const {
  return splitter->SessionWarnings();
}

std::vector<std::pair<std::string, std::uint64_t>> SplitInteractor::OversizedParts() const {
  std::vector<std::pair<std::string, std::uint64_t>> parts;
  for (const core::oversizedFile& f : splitter->OversizedFiles()) {
    parts.emplace_back(splitter->getFileName(f.number), f.size);
  }
  return parts;
}

std::shared_ptr<SplitInteractor> NewSplitInteractor(
    std::string sqlFile, std::string targetPath, std::uint64_t maxFileSize,
    std::shared_ptr<core::SplitStatusPort> statusPort, core::SplitOptions options) {
  auto splitter = core::NewSplitter(std::move(sqlFile), std::move(targetPath), maxFileSize,
                                    statusPort, options);
  return std::make_shared<SplitInteractor>(std::move(splitter), std::move(statusPort));
}

}  // namespace halvorix::application
