// Splits many generated dumps at many sizes and checks every part file against the dump.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "splitfixture.h"
#include "testhelpers.h"

namespace halvorix::core {
namespace {

class SplitProperty : public testing::SplitFixture {};

TEST_F(SplitProperty, EveryFileIsSoundAndTogetherTheyCarryTheDump) {
  std::mt19937 rng(1215);
  for (int round = 0; round < 150; ++round) {
    const std::string dump = testing::generateDump(rng);
    const std::uint64_t max = 1001 + rng() % 700;
    auto o = split(dump, max);
    ASSERT_FALSE(o.splitErr);
    ASSERT_FALSE(o.doneErr) << o.doneErr->Message();
    const std::string problem = testing::splitFilesProblem(dump, o.files, max, true);
    ASSERT_EQ(problem, "") << "round " << round << "\n--- dump:\n" << dump;
    std::filesystem::remove_all(dir + "/out");
  }
}

}  // namespace
}  // namespace halvorix::core
