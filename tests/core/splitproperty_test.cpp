// Splits many generated dumps at many sizes and checks every part file against the dump.

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "splitfixture.h"
#include "testhelpers.h"

namespace halvorix::core {
namespace {

// A dump of unique statements: SET, USE, plain queries, multi-row INSERTs (some with a finishing
// clause), a DELIMITER block, line comments.
std::string generateDump(std::mt19937& rng) {
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  std::string d;
  int id = 0;
  const int statements = 5 + pick(40);
  for (int s = 0; s < statements; ++s) {
    ++id;
    const std::string k = std::to_string(id);
    switch (pick(7)) {
      case 0:
        d += "SET @v" + k + "=" + k + ";\n";
        break;
      case 1:
        d += "USE db" + k + ";\n";
        break;
      case 2:
        d += "SELECT '" +
             std::string(static_cast<std::size_t>(pick(3) == 0 ? pick(600) : pick(40)), 'q') + k +
             "';\n";
        break;
      case 3:
        d += "-- comment " + k + "\n";
        break;
      case 4:
        d += "DELIMITER ;;\nCREATE PROCEDURE p" + k + "() BEGIN SELECT " + k +
             "; SET @x=1; END ;;\nDELIMITER ;\n";
        break;
      default: {
        d += "INSERT INTO t" + k + " VALUES ";
        const int rows = 1 + pick(12);
        for (int r = 0; r < rows; ++r) {
          const int len = pick(4) == 0 ? pick(500) : pick(60);
          d += "(" + k + "," + std::to_string(r) + ",'" +
               std::string(static_cast<std::size_t>(len), 'r') + "')";
          if (r + 1 < rows) d += pick(2) ? ",\n" : ",";
        }
        d += pick(3) == 0 ? " ON DUPLICATE KEY UPDATE c" + k + "=VALUES(c" + k + ");\n" : ";\n";
      }
    }
  }
  return d;
}

class SplitProperty : public testing::SplitFixture {};

TEST_F(SplitProperty, EveryFileIsSoundAndTogetherTheyCarryTheDump) {
  std::mt19937 rng(1215);
  for (int round = 0; round < 150; ++round) {
    const std::string dump = generateDump(rng);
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
