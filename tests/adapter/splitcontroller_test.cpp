#include "adapter/splitcontroller.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "core/run/splitstatusport.h"

namespace halvorix::adapter {
namespace {

namespace fs = std::filesystem;

// Records what a run renders, from whichever thread it arrives on.
class recordingRenderer final : public SplitStatusRenderer {
 public:
  void RenderSplitStatus(SplitStatusViewModel viewModel) override {
    std::lock_guard lock(mutex);
    if (viewModel.Done) {
      cv.notify_all();
    }
    threads.push_back(std::this_thread::get_id());
    rendered.push_back(std::move(viewModel));
  }
  // Waits for the Done report, then a little longer to catch anything after it.
  std::vector<SplitStatusViewModel> WaitForDone() {
    std::unique_lock lock(mutex);
    cv.wait_for(lock, std::chrono::seconds(30),
                [this] { return !rendered.empty() && rendered.back().Done; });
    lock.unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    lock.lock();
    return rendered;
  }

  std::mutex mutex;
  std::condition_variable cv;
  std::vector<SplitStatusViewModel> rendered;
  std::vector<std::thread::id> threads;
};

class SplitControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("halvorix-controller-" +
           std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  fs::path dir;
};

TEST_F(SplitControllerTest, BinaryFileGivesExactlyOneViewModelOffTheCallingThread) {
  std::ofstream(dir / "dump.sql", std::ios::binary) << std::string("\x80\x81\x00zz\n", 6);
  recordingRenderer renderer;
  auto controller =
      NewSplitController((dir / "dump.sql").string(), (dir / "out").string(), 1048576, renderer);
  EXPECT_FALSE(fs::exists(dir / "out"));  // construction touches no file
  controller->ClearAndSplit();
  const auto rendered = renderer.WaitForDone();
  ASSERT_EQ(rendered.size(), 1U);
  EXPECT_EQ(rendered[0].TargetPath, "");
  EXPECT_EQ(rendered[0].Progress, 0.0);
  EXPECT_TRUE(rendered[0].Done);
  EXPECT_EQ(rendered[0].Err, binaryInputError);
  EXPECT_NE(renderer.threads[0], std::this_thread::get_id());
}

TEST_F(SplitControllerTest, CancelReturnsAtOnceAndTheRunEndsCanceled) {
  {
    // Large enough that the worker is still reading when Cancel arrives.
    std::ofstream dump(dir / "dump.sql", std::ios::binary);
    for (int i = 0; i < 400000; ++i) {
      dump << "INSERT INTO t VALUES (" << i << ",'some text to make the row longer');\n";
    }
  }
  recordingRenderer renderer;
  {
    auto controller =
        NewSplitController((dir / "dump.sql").string(), (dir / "out").string(), 1048576, renderer);
    controller->ClearAndSplit();
    // Wait for the first progress report, so the worker is surely running.
    for (int i = 0; i < 3000; ++i) {
      {
        std::lock_guard lock(renderer.mutex);
        if (!renderer.rendered.empty()) break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    controller->CancelSplitting();
  }  // the window lets go of the controller; the run's threads keep what they need
  const auto rendered = renderer.WaitForDone();
  ASSERT_FALSE(rendered.empty());
  const SplitStatusViewModel& last = rendered.back();
  EXPECT_TRUE(last.Done);
  EXPECT_EQ(last.Err, canceledError);
  EXPECT_EQ(last.TargetPath, (dir / "out").string());
  EXPECT_LT(last.Progress, 1.0);
  for (std::size_t i = 0; i + 1 < rendered.size(); ++i) {
    EXPECT_FALSE(rendered[i].Done);
  }
}

}  // namespace
}  // namespace halvorix::adapter
