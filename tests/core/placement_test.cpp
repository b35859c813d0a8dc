// The placement rules, run in memory against a recording sink: where every part goes, what every
// file repeats, and how files end.

#include "core/split/placement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recordingsink.h"

namespace halvorix::core {
namespace {

using testing::placeAll;
using V = std::vector<std::string>;

// Feeds small dumps through placeAll and compares the whole text of the files that come out, in
// order. A maximum here is 1000 plus a small threshold: a part goes into the current file while
// that stays below the threshold, otherwise it begins the next file, behind a preamble that
// repeats the settings and the USE in effect. The later tests add statements cut between rows, a
// changed delimiter and a sink that fails midway.
const std::string firstDump =
    "USE shop;\nSET NAMES utf8;\nINSERT INTO t VALUES (1,'a'),(2,'b'),(3,'c');\nSELECT 1;\n";
// Here SET comes before USE, in firstDump after it; the preambles expected below put SET first for
// both.
const std::string secondDump =
    "SET NAMES utf8;\nUSE shop;\nINSERT INTO t (a) VALUES (1),(2),(3),(4),(5),(6),(7),(8),(9) ON "
    "DUPLICATE KEY UPDATE a=a;\nSELECT 1;\n";

TEST(Placement, WorkedExamples) {
  struct Case {
    std::string name, dump;
    std::uint64_t max;
    // Files are compared byte for byte, so line breaks count: a cut adds «;» without a line feed,
    // or the clause on a line of its own, while the last row keeps the dump's own ending.
    V files;
  } cases[] = {
      {"dump.sql",
       firstDump,
       1070,
       {"USE shop;\nSET NAMES utf8;\nINSERT INTO t VALUES (1,'a'),(2,'b');",
        "SET NAMES utf8;\nUSE shop;\nINSERT INTO t VALUES (3,'c');\nSELECT 1;\n"}},
      {"shop.sql",
       secondDump,
       1085,
       {"SET NAMES utf8;\nUSE shop;\nINSERT INTO t (a) VALUES (1),(2),(3),(4),(5),(6),(7),(8)\nON "
        "DUPLICATE KEY UPDATE a=a;\n",
        "SET NAMES utf8;\nUSE shop;\nINSERT INTO t (a) VALUES (9) ON DUPLICATE KEY UPDATE a=a;\n",
        "SET NAMES utf8;\nUSE shop;\nSELECT 1;\n"}},
      {"dump.sql",
       "SET a=1;\nSELECT 2;\nUSE db2;\nSELECT 1;\n",
       1020,
       {"SET a=1;\nSELECT 2;\n", "SET a=1;\nUSE db2;\nUSE db2;\n",
        "SET a=1;\nUSE db2;\nSELECT 1;\n"}},
      // A head that begins a file gets the preamble like any other file; a row too big to follow
      // its head below the threshold still goes with it.
      {"dump.sql",
       firstDump,
       1050,
       {"USE shop;\nSET NAMES utf8;\n", "SET NAMES utf8;\nUSE shop;\nINSERT INTO t VALUES (1,'a');",
        "SET NAMES utf8;\nUSE shop;\nINSERT INTO t VALUES (2,'b');",
        "SET NAMES utf8;\nUSE shop;\nINSERT INTO t VALUES (3,'c');",
        "SET NAMES utf8;\nUSE shop;\n\nSELECT 1;\n"}},
  };
  for (const auto& c : cases) {
    auto o = placeAll(c.dump, c.max);
    EXPECT_FALSE(o.err);
    EXPECT_EQ(o.files, c.files) << c.name << " at " << c.max;
  }
}

TEST(Placement, SoundFilesWhereTheStepsBreakThem) {
  const std::string head = "INSERT INTO t VALUES ";
  // The head has 21 bytes, so one row makes 60 and the closing «;» 61, just below the threshold of
  // 62; a second row would go far beyond it.
  const std::string row = "('" + std::string(35, 'x') + "')";  // 39 bytes
  struct Case {
    const char* what;
    std::string dump;
    std::uint64_t max;
    // With a threshold of 27, the head and «(1)» take 24 bytes and «,(2)» would make 28, so each
    // file gets one row.
    V files;
  } cases[] = {
      {"a file that takes one row after its preamble still ends the statement",
       head + row + "," + row + "," + row + ";\n",
       1000 + 62,
       {head + row + ";", head + row + ";", head + row + ";"}},
      {"the finishing clause follows the last row even beyond the threshold",
       "INSERT INTO t VALUES (1),(2) ON DUPLICATE KEY UPDATE a=VALUES(a);\n",
       1000 + 27,
       {"INSERT INTO t VALUES (1)\nON DUPLICATE KEY UPDATE a=VALUES(a);\n",
        "INSERT INTO t VALUES (2) ON DUPLICATE KEY UPDATE a=VALUES(a);\n"}},
      {"a statement without a clause leaves its files alone",
       "INSERT INTO t VALUES (1),(2);\nINSERT INTO u VALUES (3) ON DUPLICATE KEY UPDATE b=1;\n",
       1000 + 27,
       {"INSERT INTO t VALUES (1);", "INSERT INTO t VALUES (2);",
        "\nINSERT INTO u VALUES (3) ON DUPLICATE KEY UPDATE b=1;\n"}},
      {"the head is forgotten when its statement ends",
       "INSERT INTO t VALUES (1),(2);\nSET x=1;\nSELECT 1;\n",
       1000 + 27,
       {"INSERT INTO t VALUES (1);", "INSERT INTO t VALUES (2);", "\nSET x=1;\nSELECT 1;\n"}},
      {"the preamble carries the USE in effect, not the next one",
       "USE a;\nSELECT 11111111111111111;\nUSE b;\nSELECT 2;\n",
       1000 + 30,
       {"USE a;\n", "USE a;\nSELECT 11111111111111111;\n", "USE b;\nUSE b;\nSELECT 2;\n"}},
      {"a preamble larger than a file: one part per file, no endless loop",
       "SET a=1111111111;\nSET b=2222222222;\nSELECT 1;\nSELECT 2;\n",
       1000 + 20,
       {"SET a=1111111111;\n", "SET a=1111111111;\nSET b=2222222222;\n",
        "SET a=1111111111;\nSET b=2222222222;\nSELECT 1;\n",
        "SET a=1111111111;\nSET b=2222222222;\nSELECT 2;\n"}},
      {"a part larger than a file goes whole into the file it begins",
       "SELECT 1;\nSELECT '" + std::string(50, 'y') + "';\nSELECT 3;\n",
       1000 + 20,
       {"SELECT 1;\n", "SELECT '" + std::string(50, 'y') + "';\n", "SELECT 3;\n"}},
      {"an oversized first part stays in file 0",
       "SELECT '" + std::string(50, 'y') + "';\nSELECT 3;\n",
       1000 + 20,
       {"SELECT '" + std::string(50, 'y') + "';\n", "SELECT 3;\n"}},
  };
  for (const auto& c : cases) {
    auto o = placeAll(c.dump, c.max);
    EXPECT_FALSE(o.err);
    EXPECT_EQ(o.files, c.files) << c.what;
  }
}

TEST(Placement, ClientStateInPreambles) {
  const std::string dump =
      "/*M!999999\\- enable the sandbox mode */\n"
      "/*!40101 SET NAMES utf8mb4 */;\n"
      "DELIMITER ;;\n"
      "/*!50003 SET sql_mode = '' */ ;;\n"
      "CREATE PROCEDURE p() BEGIN SELECT 1; SELECT 2; END ;;\n"
      "CREATE PROCEDURE q() BEGIN SELECT 3; SELECT 4; END ;;\n"
      "DELIMITER ;\n"
      "SELECT 5;\n";
  auto o = placeAll(dump, 1000 + 150);
  EXPECT_FALSE(o.err);
  // The dump ends the sql_mode line with «;;», the preamble with «;», because it stands before the
  // DELIMITER line there and the client still splits at «;».
  const std::string pre =
      "/*M!999999\\- enable the sandbox mode */\n/*!40101 SET NAMES utf8mb4 */;\n"
      "/*!50003 SET sql_mode = '' */ ;\n";
  // The last file opens with «DELIMITER ;;» and then «DELIMITER ;»: the first restores what was in
  // effect where the file begins, the second is the dump's own next part.
  EXPECT_EQ(o.files,
            (V{"/*M!999999\\- enable the sandbox mode */\n/*!40101 SET NAMES utf8mb4 */;\n"
               "DELIMITER ;;\n/*!50003 SET sql_mode = '' */ ;;\n",
               pre + "DELIMITER ;;\nCREATE PROCEDURE p() BEGIN SELECT 1; SELECT 2; END ;;\n",
               pre + "DELIMITER ;;\nCREATE PROCEDURE q() BEGIN SELECT 3; SELECT 4; END ;;\n",
               pre + "DELIMITER ;;\nDELIMITER ;\nSELECT 5;\n"}));
}

// A finishing clause whose second file cannot take it: the first file keeps its clause once, and
// after the failure nothing more is written.
TEST(Placement, AFailedFinishIsNeverAppendedTwice) {
  const std::string dump =
      "INSERT INTO t VALUES (1),(2),(3) ON DUPLICATE KEY UPDATE a=1;\nSELECT 1;\n";
  testing::recordingSink sink;
  auto whole = placeAll(dump, 1000 + 27, &sink);
  ASSERT_FALSE(whole.err);
  // Three files with one row each and one for SELECT 1; the run that fails is measured against
  // this count.
  ASSERT_EQ(whole.files.size(), 4u);
  // Fail at the second clause: after the files, the holds and the first clause.
  testing::recordingSink failing;
  failing.failAt = 10;
  auto o = placeAll(dump, 1000 + 27, &failing);
  ASSERT_TRUE(o.err);
  EXPECT_EQ(o.files[0], "INSERT INTO t VALUES (1)\nON DUPLICATE KEY UPDATE a=1;\n");
  // All three row files exist although the second clause failed: the clause comes after the last
  // row in the dump, so the earlier files can get it only once the rows are placed.
  EXPECT_EQ(o.files.size(), 3u);  // no file for SELECT 1 after the failure
}

}  // namespace
}  // namespace halvorix::core
