#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/output/readme.h"
#include "tests/core/run/splitfixture.h"

namespace halvorix::test {

using testing::makeRun;
using testing::readFile;
using testing::writeFile;

namespace {

class IncompleteMarkTest : public testing::SplitFixture {
 protected:
  std::string rows(int count) {
    std::string dump;
    for (int i = 0; i < count; ++i) {
      dump += "INSERT INTO t VALUES (" + std::to_string(i) + ",'a row of text');\n";
    }
    return dump;
  }
};

// A dump cut short keeps its whole parts and marks the set in the folder; the next whole run
// into the folder takes the mark away.
TEST_F(IncompleteMarkTest, ACutDumpIsMarkedUntilAWholeRun) {
  const std::string whole = rows(200);
  const Outcome cut = split(whole + "INSERT INTO t VALUES (1,'cut here", 1100, "shop.sql");
  ASSERT_TRUE(cut.doneErr);
  ASSERT_GT(cut.files.size(), 1u);
  const std::string mark = dir + "/out/shop_INCOMPLETE.txt";
  ASSERT_TRUE(std::filesystem::exists(mark));
  const std::string text = readFile(mark);
  EXPECT_EQ(text.rfind("Incomplete Split\n", 0), 0u) << text;
  EXPECT_NE(text.find(dir + "/shop.sql was not split whole"), std::string::npos) << text;
  EXPECT_NE(text.find("shop_00.sql to shop_" + std::to_string(cut.files.size() - 1)),
            std::string::npos)
      << text;

  const Outcome again = split(whole, 1100, "shop.sql");
  ASSERT_FALSE(again.doneErr) << again.doneErr->message();
  EXPECT_FALSE(std::filesystem::exists(mark));
}

// A file of the user's under the mark's name is neither written over nor removed.
TEST_F(IncompleteMarkTest, TheUsersFileUnderTheNameIsKept) {
  std::filesystem::create_directories(dir + "/out");
  const std::string mark = dir + "/out/" + output::incompleteMarkName("shop");
  writeFile(mark, "my notes\n");
  (void)split(rows(100) + "INSERT INTO t VALUES (1,'cut", 1100, "shop.sql");
  EXPECT_EQ(readFile(mark), "my notes\n");
  (void)split(rows(100), 1100, "shop.sql");
  EXPECT_EQ(readFile(mark), "my notes\n");
}

// A run the user stopped is marked; removing its parts takes the mark with them.
TEST_F(IncompleteMarkTest, RemovedPartsTakeTheMark) {
  writeFile(dir + "/shop.sql", rows(200000));
  auto r = makeRun(dir + "/shop.sql", dir + "/out", 4096);
  r.reports->onProgress = [&r] {
    if (r->partsSoFar() > 3) r->cancel();
  };
  ASSERT_FALSE(r->start());
  r->wait();
  ASSERT_GT(r->summary().partCount, 0);
  ASSERT_FALSE(r->summary().complete);
  EXPECT_TRUE(std::filesystem::exists(dir + "/out/shop_INCOMPLETE.txt"));
  ASSERT_TRUE(r->removeWrittenParts());
  std::string left;
  if (std::filesystem::exists(dir + "/out")) {
    for (const auto& e : std::filesystem::directory_iterator(dir + "/out")) {
      left += e.path().filename().string() + " ";
    }
  }
  EXPECT_FALSE(std::filesystem::exists(dir + "/out")) << left;
}

}  // namespace

}  // namespace halvorix::test
