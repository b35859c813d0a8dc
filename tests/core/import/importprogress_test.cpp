// The import's progress: the bytes this run sends, and the time left at the rate so far.

#include "core/import/importprogress.h"

#include <gtest/gtest.h>

namespace halvorix::import {
namespace {

using namespace std::chrono_literals;
using Clock = ImportProgress::Clock;

TEST(ImportProgressTest, TheTimeLeftFollowsTheBytesThisRunSent) {
  const Clock::time_point start{};
  // Four parts to send, 100 + 200 + 300 + 400 bytes; what an earlier run imported is not here.
  ImportProgress progress(4, 1000, start);
  EXPECT_LT(progress.secondsLeft(start + 5s), 0) << "nothing sent yet";

  progress.partDone(100);
  EXPECT_LT(progress.secondsLeft(start + 200ms), 0) << "too soon to tell a rate";
  // Half of the second part's upload out: its form's own bytes counted in proportion.
  progress.partUploading(200, 550, 1100);
  EXPECT_EQ(progress.bytesSent(), 200);
  EXPECT_DOUBLE_EQ(progress.secondsLeft(start + 2s), 8.0);  // a fifth in 2 s

  progress.partDone(200);
  progress.partDone(300);
  EXPECT_EQ(progress.partsDone(), 3);
  EXPECT_EQ(progress.bytesSent(), 600);
  progress.partUploading(400, 2000, 2000);
  EXPECT_EQ(progress.bytesSent(), 1000);
  EXPECT_LT(progress.secondsLeft(start + 10s), 0) << "the last answer is not in";
  progress.partDone(400);
  EXPECT_EQ(progress.secondsLeft(start + 11s), 0);
}

}  // namespace
}  // namespace halvorix::import
