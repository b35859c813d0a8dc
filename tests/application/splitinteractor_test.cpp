/*
 * Runs the split use case on real files in a temporary folder and checks what reaches its port. A
 * run that fails early reports done before ClearAndSplit returns; one that gets going reports from
 * a worker, so those tests call Wait before they look at results. The readme is made by a separate
 * call, once the run has created the target folder.
 */
#include "application/splitinteractor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace halvorix::application {
namespace {

namespace fs = std::filesystem;

// Records the reports of one run; Wait blocks until Done has arrived.
class recordingPort final : public run::SplitStatusPort {
 public:
  // Called from the run's worker while the test thread may be reading, hence the lock here and in
  // done.
  void progress(std::int64_t current, std::int64_t total) override {
    std::lock_guard lock(mutex);
    progressReports.emplace_back(current, total);
  }
  void done(const std::string& targetPath, const MaybeError& err) override {
    std::lock_guard lock(mutex);
    ++doneCount;
    doneTargetPath = targetPath;
    doneErr = err;
    cv.notify_all();
  }
  bool Wait() {
    std::unique_lock lock(mutex);
    // The predicate also covers a done that arrived before Wait was called. After 30 seconds the
    // result is false, so a stuck run fails the test instead of hanging it.
    return cv.wait_for(lock, std::chrono::seconds(30), [this] { return doneCount > 0; });
  }

  std::mutex mutex;
  std::condition_variable cv;
  std::vector<std::pair<std::int64_t, std::int64_t>> progressReports;
  int doneCount = 0;
  std::string doneTargetPath;
  MaybeError doneErr;
};

class SplitInteractorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name is part of the path, so tests running side by side do not delete each
    // other's files.
    dir = fs::temp_directory_path() /
          ("halvorix-interactor-" +
           std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // Writes content byte for byte to name below dir and returns the full path. A folder within name
  // must exist already, as the stream does not create it.
  std::string write(const std::string& name, const std::string& content) {
    const fs::path path = dir / name;
    std::ofstream(path, std::ios::binary) << content;
    return path.string();
  }

  fs::path dir;
};

TEST_F(SplitInteractorTest, EarlyFailureIsReportedOnceAsDoneWithEmptyTargetPath) {
  struct failure {
    const char* name;
    std::string content;  // empty: the file is not created
    MaybeError expected;  // none: any error
  };
  // The explicit length of 10 keeps the two null bytes at the end; built from the literal alone,
  // the string would stop after 8.
  const std::vector<failure> failures = {
      {"binary", std::string("\x89PNG\r\n\x1a\n\0\0", 10), binaryInputError},
      {"missing", "", std::nullopt},
  };
  for (const failure& f : failures) {
    SCOPED_TRACE(f.name);
    const std::string sqlFile =
        f.content.empty() ? (dir / "missing.sql").string() : write("dump.sql", f.content);
    // A fresh port for each case, so that doneCount starts at 0.
    auto port = std::make_shared<recordingPort>();
    auto interactor = NewSplitInteractor(sqlFile, (dir / "out").string(), 1048576, port);
    interactor->ClearAndSplit();  // Split fails before a worker starts: reported right here
    EXPECT_EQ(port->doneCount, 1);
    EXPECT_EQ(port->doneTargetPath, "");
    EXPECT_TRUE(port->progressReports.empty());
    // Ends the test here if there is no error, since the optional is dereferenced below.
    ASSERT_TRUE(port->doneErr.has_value());
    if (f.expected) {
      EXPECT_EQ(*port->doneErr, *f.expected);
    }
  }
}

TEST_F(SplitInteractorTest, SuccessfulSplitReportsThroughTheWorkerAndWritesTheReadme) {
  const std::string sqlFile =
      write("dump.sql", "CREATE TABLE t (a INT);\nINSERT INTO t VALUES (1),(2);\n");
  const std::string target = (dir / "dump_split").string();
  auto port = std::make_shared<recordingPort>();
  auto interactor = NewSplitInteractor(sqlFile, target, 1048576, port);
  interactor->ClearAndSplit();
  ASSERT_TRUE(port->Wait());
  // Held to the end of the test, CreateReadme included. That call must therefore not report
  // through the port: the mutex is not recursive, and a report would block.
  std::lock_guard lock(port->mutex);
  EXPECT_EQ(port->doneCount, 1);
  EXPECT_EQ(port->doneTargetPath, target);
  // The streamed message is evaluated only when the check fails, so an empty doneErr is not
  // dereferenced on success.
  EXPECT_FALSE(port->doneErr.has_value()) << port->doneErr->message();
  EXPECT_FALSE(port->progressReports.empty());
  // The dump is far below the 1048576-byte maximum, so it all fits in part 0.
  EXPECT_TRUE(fs::exists(dir / "dump_split" / "dump_0.sql"));

  const Result<std::string> written = interactor->CreateReadme("1 MB", "1.1.0");
  ASSERT_TRUE(written) << written.error().message();
  EXPECT_EQ(*written, target + "/README.md");
  std::ifstream readme(dir / "dump_split" / "README.md");
  const std::string text((std::istreambuf_iterator<char>(readme)),
                         std::istreambuf_iterator<char>());
  EXPECT_NE(text.find(sqlFile), std::string::npos) << text;
  EXPECT_NE(text.find("1.1.0"), std::string::npos) << text;
}

// The user's own files named like parts are kept: the use case says so before the run, by kind,
// and the run is refused with the same error, reported once, before anything is written. Parts a
// split wrote are counted before the run and removed by it.
TEST_F(SplitInteractorTest, TheUsersOwnFilesAreKeptAndTheRunRefused) {
  const std::string sqlFile = write("shop.sql", "SELECT 1;\nSELECT 2;\n");
  const std::string target = (dir / "out").string();
  fs::create_directories(target);
  // Has the name that part 0 of shop.sql would get, but the test wrote it, not a split.
  write("out/shop_0.sql", "-- my backup\n");
  auto port = std::make_shared<recordingPort>();
  auto interactor = NewSplitInteractor(sqlFile, target, 1048576, port);
  // Asked before the run, this returns the error that the run itself must then report.
  const Result<std::int64_t> before = interactor->EarlierPartsToRemove();
  ASSERT_FALSE(before);
  EXPECT_EQ(before.error().code(), Errc::NotWrittenBySplit);
  EXPECT_EQ(before.error().message(), target +
                                          "/shop_0.sql was not written by a split: choose "
                                          "another folder, or move it away");
  // Refused before a worker starts, so done has already arrived when this returns and no Wait is
  // needed.
  interactor->ClearAndSplit();
  EXPECT_EQ(port->doneCount, 1);
  EXPECT_EQ(port->doneTargetPath, "");
  ASSERT_TRUE(port->doneErr);
  EXPECT_EQ(*port->doneErr, before.error());
  std::ifstream backup(dir / "out" / "shop_0.sql");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(backup), {}), "-- my backup\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(target), {}), 1);  // nothing written beside it

  // With the user's file gone, the same folder is accepted.
  fs::remove(dir / "out" / "shop_0.sql");
  // Each value is the number of earlier parts that pass should find. The first pass sees an empty
  // folder, 0, and writes shop_0.sql; the second finds that one part, 1, and replaces it.
  for (std::int64_t earlier : {0, 1}) {
    auto again = std::make_shared<recordingPort>();
    auto run = NewSplitInteractor(sqlFile, target, 1048576, again);
    EXPECT_EQ(*run->EarlierPartsToRemove(), earlier);
    run->ClearAndSplit();
    // RemovedEarlierParts is read only after the run has ended, when its count is final.
    ASSERT_TRUE(again->Wait());
    EXPECT_FALSE(again->doneErr);
    EXPECT_EQ(run->RemovedEarlierParts(), earlier);
  }
}

TEST_F(SplitInteractorTest, ReadmeFailureIsPassedOnUnchanged) {
  // The target directory was never made, so the file cannot be created.
  auto port = std::make_shared<recordingPort>();
  auto interactor =
      NewSplitInteractor(write("dump.sql", "SELECT 1;\n"), (dir / "out").string(), 1048576, port);
  // ClearAndSplit is deliberately not called: a run would create the folder and the failure would
  // not occur.
  const Result<std::string> written = interactor->CreateReadme("1 MB", "1.1.0");
  ASSERT_FALSE(written);
  // Looks only for the path, as the rest of the message may hold the system's own wording.
  EXPECT_NE(written.error().message().find((dir / "out").string()), std::string::npos);
}

}  // namespace
}  // namespace halvorix::application
