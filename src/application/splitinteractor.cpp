#include "application/splitinteractor.h"

#include <utility>

namespace halvorix::application {

SplitInteractor::SplitInteractor(std::shared_ptr<core::Splitter> splitter_,
                                 std::shared_ptr<core::SplitStatusPort> statusPort_)
    : splitter(std::move(splitter_)), statusPort(std::move(statusPort_)) {}

void SplitInteractor::ClearAndSplit() {
  if (MaybeError err = splitter->Split()) {
    statusPort->Done("", err);
  }
}

void SplitInteractor::CancelSplitting() { splitter->CancelSplitting(); }

MaybeError SplitInteractor::CreateReadme(const std::string& sizeUnit,
                                         const std::string& version) const {
  return splitter->CreateReadme(sizeUnit, version);
}

std::int64_t SplitInteractor::PartFileCount() const { return splitter->PartFileCount(); }

std::shared_ptr<SplitInteractor> NewSplitInteractor(
    std::string sqlFile, std::string targetPath, std::uint64_t maxFileSize,
    std::shared_ptr<core::SplitStatusPort> statusPort) {
  auto splitter =
      core::NewSplitter(std::move(sqlFile), std::move(targetPath), maxFileSize, statusPort);
  return std::make_shared<SplitInteractor>(std::move(splitter), std::move(statusPort));
}

}  // namespace halvorix::application
