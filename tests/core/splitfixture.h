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

#include "core/run/splitter.h"
#include "tests/core/rooms.h"

namespace halvorix::test::testing {

// A status port that records the reports and lets a test wait for Done.
class RecordingPort final : public SplitStatusPort {
 public:
  void done(const std::string& targetPath, const MaybeError& err) override {
    std::lock_guard lock(mu_);
    ++doneCount;
    doneTarget = targetPath;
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
  std::string doneTarget;
  MaybeError doneErr;
  std::function<void()> onProgress;

 private:
  std::mutex mu_;
  std::condition_variable cv_;
};

// Binary mode keeps the bytes as they are; a file that can't be opened reads as an empty string.
inline std::string readFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void writeFile(const std::filesystem::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

// A fresh temporary directory per test.
class SplitFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so this must be a writable array.
    char tmpl[] = "/tmp/halvorix-test-XXXXXX";
    dir = ::mkdtemp(tmpl);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  struct Outcome {
    MaybeError splitErr;  // from Split itself
    MaybeError doneErr;
    int doneCount = 0;
    int progressCount = 0;
    std::vector<std::string> files;  // contents by number
    std::shared_ptr<Splitter> splitter;
  };

  // Splits `dump` (written to <dir>/<name>) into <dir>/out and returns what came out.
  Outcome split(const std::string& dump, std::uint64_t maxSize,
                const std::string& name = "dump.sql",
                std::function<void(RecordingPort&, Splitter&)> prepare = nullptr) {
    const std::string sql = dir + "/" + name;
    writeFile(sql, dump);
    auto port = std::make_shared<RecordingPort>();
    Outcome o;
    o.splitter = makeSplitter(sql, dir + "/out", maxSize, port);
    if (prepare) prepare(*port, *o.splitter);
    o.splitErr = o.splitter->split();
    if (o.splitErr) return o;
    port->waitForDone();
    o.doneErr = port->doneErr;
    o.doneCount = port->doneCount;
    o.progressCount = port->progressCount;
    for (std::int64_t i = 0;; ++i) {
      const std::string f = o.splitter->fileName(i);
      if (!std::filesystem::is_regular_file(f)) break;
      o.files.push_back(readFile(f));
    }
    return o;
  }

  std::string dir;
};

}  // namespace halvorix::test::testing
