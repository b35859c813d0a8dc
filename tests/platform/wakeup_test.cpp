/*
 * Checks that a WakeUp ends a wait in awaitReadable while the input stays silent, and that
 * arriving input ends one without a signal. A signal is not used up by the waiter it wakes, so
 * later waits return at once too. The tests need POSIX pipes and are left out on Windows.
 */
#include "platform/wakeup.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/files.h"
#include "platform/readwait.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace halvorix::platform {
namespace {

#ifndef _WIN32
// A pipe whose writer never writes: input that stalls.
struct StalledPipe {
  int fds[2] = {-1, -1};
  StalledPipe() { EXPECT_EQ(::pipe(fds), 0); }
  ~StalledPipe() {
    ::close(fds[0]);
    ::close(fds[1]);
  }
};

TEST(WakeUpTest, ASignalWakesEveryWaiterOfAStalledInputAtOnceAndForGood) {
  WakeUp wake;
  ASSERT_GE(wake.descriptor(), 0);
  StalledPipe input;
  EXPECT_EQ(awaitReadable(input.fds[0], wake.descriptor(), 50), ReadWait::TimedOut);

  const auto start = std::chrono::steady_clock::now();
  std::thread later([&wake] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    wake.signal();
  });
  // With no time limit (-1) and an empty pipe, only the other thread's signal can end this wait.
  EXPECT_EQ(awaitReadable(input.fds[0], wake.descriptor(), -1), ReadWait::WokenUp);
  later.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  // Still readable for a waiter that comes later, however often it is signalled.
  for (int i = 0; i < 3; ++i) wake.signal();
  EXPECT_EQ(awaitReadable(input.fds[0], wake.descriptor(), 0), ReadWait::WokenUp);
}

TEST(WakeUpTest, InputThatArrivesIsReadableAndReadsWhatIsThere) {
  WakeUp wake;
  StalledPipe input;
  ASSERT_EQ(::write(input.fds[1], "abc", 3), 3);
  EXPECT_EQ(awaitReadable(input.fds[0], wake.descriptor(), -1), ReadWait::Readable);
  char buf[8];
  EXPECT_EQ(readFrom(input.fds[0], buf, sizeof buf), 3);
}

TEST(WakeUpTest, ASignalKeepsTheInterruptedCodesErrno) {
  WakeUp wake;
  // A signal may interrupt code about to read errno, so the value set here must survive the call.
  errno = ERANGE;
  wake.signal();
  EXPECT_EQ(errno, ERANGE);
}
#endif

}  // namespace
}  // namespace halvorix::platform
