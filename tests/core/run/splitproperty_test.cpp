// Places many generated dumps at many sizes, in memory, and checks every part file against the
// dump.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/core/rooms.h"
#include "tests/core/split/recordingsink.h"
#include "tests/core/split/splitcheck.h"

namespace halvorix::test {
namespace {

TEST(SplitProperty, EveryFileIsSoundAndTogetherTheyCarryTheDump) {
  std::mt19937 rng(1215);
  for (int round = 0; round < 150; ++round) {
    const std::string dump = testing::generateDump(rng);
    const std::uint64_t max = 1001 + rng() % 700;
    const auto o = testing::placeAll(dump, max);
    ASSERT_FALSE(o.err) << o.err->message();
    const std::string problem = testing::splitFilesProblem(dump, o.files, max, true);
    ASSERT_EQ(problem, "") << "round " << round << "\n--- dump:\n" << dump;
  }
}

}  // namespace
}  // namespace halvorix::test
