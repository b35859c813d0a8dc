#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "core/run/splitrun.h"
#include "tests/core/rooms.h"
#include "tests/core/tempfolder.h"

namespace halvorix::test::testing {

// Reports that record what a run tells and let a test wait for its end.
class RecordingReports final : public SplitReports {
 public:
  void finished(const MaybeError& err) override {
    std::lock_guard lock(mu_);
    ++doneCount;
    doneErr = err;
    cv_.notify_all();
  }
  void progress(std::int64_t current, std::int64_t total) override {
    ++progressCount;
    lastCurrent = current;
    lastTotal = total;
    if (onProgress) onProgress();
  }
  void waitForDone() {
    std::unique_lock lock(mu_);
    cv_.wait(lock, [&] { return doneCount > 0; });
  }

  int doneCount = 0;
  int progressCount = 0;
  std::int64_t lastCurrent = 0, lastTotal = 0;
  MaybeError doneErr;
  std::function<void()> onProgress;

 private:
  std::mutex mu_;
  std::condition_variable cv_;
};

// A run with the reports it tells, for tests that drive a run themselves.
struct RunWithReports {
  std::unique_ptr<RecordingReports> reports = std::make_unique<RecordingReports>();
  std::unique_ptr<SplitRun> run;  // destroyed before the reports it tells
  SplitRun* operator->() const noexcept { return run.get(); }
};

inline RunWithReports makeRun(std::string dump, std::string targetDir, std::uint64_t maxPartSize,
                              bool gzipParts = false, int gzipLevel = 6) {
  RunWithReports r;
  r.run = std::make_unique<SplitRun>(SplitRequest{.dump = std::move(dump),
                                                  .targetDir = std::move(targetDir),
                                                  .maxPartSize = maxPartSize,
                                                  .partName = {},
                                                  .gzipParts = gzipParts,
                                                  .gzipLevel = gzipLevel},
                                     *r.reports);
  return r;
}

// A fresh temporary directory per test, and a split into it.
class SplitFixture : public TempFolder {
 protected:
  struct Outcome {
    MaybeError splitErr;  // from start itself
    MaybeError doneErr;
    int doneCount = 0;
    int progressCount = 0;
    std::vector<std::string> files;  // contents by number
    std::unique_ptr<RecordingReports> reports = std::make_unique<RecordingReports>();
    std::unique_ptr<SplitRun> run;  // destroyed before the reports it tells
  };

  // Splits `dump` (written to <dir>/<name>) into <dir>/out and returns what came out.
  Outcome split(const std::string& dump, std::uint64_t maxSize,
                const std::string& name = "dump.sql",
                std::function<void(RecordingReports&, SplitRun&)> prepare = nullptr) {
    const std::string sql = dir + "/" + name;
    writeFile(sql, dump);
    Outcome o;
    o.run = std::make_unique<SplitRun>(SplitRequest{.dump = sql,
                                                    .targetDir = dir + "/out",
                                                    .maxPartSize = maxSize,
                                                    .partName = {},
                                                    .gzipParts = false,
                                                    .importTool = importTool,
                                                    .toolDialect = toolDialect},
                                       *o.reports);
    if (prepare) prepare(*o.reports, *o.run);
    o.splitErr = o.run->start();
    if (o.splitErr) return o;
    o.run->wait();
    o.doneErr = o.reports->doneErr;
    o.doneCount = o.reports->doneCount;
    o.progressCount = o.reports->progressCount;
    for (std::int64_t i = 0;; ++i) {
      const std::string f = o.run->partPath(i);
      if (!std::filesystem::is_regular_file(f)) break;
      o.files.push_back(readFile(f));
    }
    return o;
  }

  // The tool the parts of `split` are for.
  sql::ImportTool importTool = sql::ImportTool::Client;
  std::optional<sql::Dialect> toolDialect;
};

}  // namespace halvorix::test::testing
