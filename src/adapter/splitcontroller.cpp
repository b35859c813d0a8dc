/*
 * Passes the window's calls on to the interactor and adds the thread a run starts on.
 * ClearAndSplit is the one call whose work leaves the calling thread; the others return the
 * interactor's answer directly. NewSplitController joins renderer, presenter and interactor, so a
 * run's reports travel back through the presenter and not through return values here.
 */
#include "adapter/splitcontroller.h"

#include <thread>
#include <utility>

#include "adapter/splitstatuspresenter.h"

namespace halvorix::adapter {

SplitController::SplitController(std::shared_ptr<application::SplitInteractor> splitInteractor_)
    : splitInteractor(std::move(splitInteractor_)) {}

Result<std::int64_t> SplitController::EarlierPartsToRemove() const {
  return splitInteractor->EarlierPartsToRemove();
}

// The controller must already be owned by a shared_ptr, or shared_from_this throws
// std::bad_weak_ptr. The thread is detached, so nothing can join it.
void SplitController::ClearAndSplit() {
  // The thread holds the controller, and through it the interactor, the splitter and the
  // presenter, until Split has returned; the splitter's worker holds what it needs after that.
  std::thread([self = shared_from_this()] { self->splitInteractor->ClearAndSplit(); }).detach();
}

// Runs on the caller's thread, possibly while the run's thread is still inside ClearAndSplit on
// the same interactor.
void SplitController::CancelSplitting() { splitInteractor->CancelSplitting(); }

Result<std::string> SplitController::CreateReadme(const std::string& maxSize,
                                                  const std::string& version) const {
  return splitInteractor->CreateReadme(maxSize, version);
}

std::int64_t SplitController::PartFileCount() const { return splitInteractor->PartFileCount(); }

Result<std::int64_t> SplitController::RemoveWrittenParts() const {
  return splitInteractor->RemoveWrittenParts();
}

std::int64_t SplitController::RemovedEarlierParts() const {
  return splitInteractor->RemovedEarlierParts();
}

std::vector<std::string> SplitController::SessionWarnings() const {
  return splitInteractor->SessionWarnings();
}

std::vector<std::pair<std::string, std::uint64_t>> SplitController::OversizedParts() const {
  return splitInteractor->OversizedParts();
}

std::shared_ptr<SplitController> NewSplitController(std::string sqlFile, std::string targetPath,
                                                    std::uint64_t maxFileSize,
                                                    SplitStatusRenderer& statusRenderer,
                                                    run::SplitOptions options) {
  auto statusPresenter = NewSplitStatusPresenter(statusRenderer);
  auto interactor = application::NewSplitInteractor(
      std::move(sqlFile), std::move(targetPath), maxFileSize, std::move(statusPresenter), options);
  // make_shared also sets up the weak reference that shared_from_this in ClearAndSplit relies on.
  return std::make_shared<SplitController>(std::move(interactor));
}

}  // namespace halvorix::adapter
