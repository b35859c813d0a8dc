// The placement rules, run in memory against a recording sink: where every part goes, what every
// file repeats, and how files end.

#include "core/split/placement.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/input/lookaheadbuffer.h"
#include "tests/core/input/piecewisesource.h"
#include "tests/core/rooms.h"
#include "tests/core/split/recordingsink.h"

namespace halvorix::test {
namespace {

using testing::placeAll;
using V = std::vector<std::string>;

const std::string firstDump =
    "USE shop;\nSET NAMES utf8;\nINSERT INTO t VALUES (1,'a'),(2,'b'),(3,'c');\nSELECT 1;\n";
const std::string secondDump =
    "SET NAMES utf8;\nUSE shop;\nINSERT INTO t (a) VALUES (1),(2),(3),(4),(5),(6),(7),(8),(9) ON "
    "DUPLICATE KEY UPDATE a=a;\nSELECT 1;\n";

TEST(Placement, WorkedExamples) {
  struct Case {
    std::string name, dump;
    std::uint64_t max;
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
  const std::string row = "('" + std::string(35, 'x') + "')";  // 39 bytes
  struct Case {
    const char* what;
    std::string dump;
    std::uint64_t max;
    V files;
  } cases[] = {
      {"a file that takes one row after its preamble still ends the statement",
       head + row + "," + row + "," + row + ";\n",
       1000 + 62,
       {head + row + ";", head + row + ";", head + row + ";\n"}},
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
      {"a head stays with what follows it, also when that is no row",
       "SELECT 1;\nINSERT INTO t VALUES (1;\nSELECT 2;\n",
       1000 + 20,
       {"SELECT 1;\n", "INSERT INTO t VALUES (1;\n", "SELECT 2;\n"}},
      {"a SET part that holds more statements under another delimiter: only the SET repeats",
       "DELIMITER ;;\nSET @a = 1; DROP TABLE t; CREATE TABLE t (a int);;\nDELIMITER ;\n"
       "SELECT 11111111111111111111111111111111111111111111111111111111111111111111;\nSELECT 2;\n",
       1000 + 120,
       {"DELIMITER ;;\nSET @a = 1; DROP TABLE t; CREATE TABLE t (a int);;\nDELIMITER ;\n",
        "SET @a = 1;\nSELECT "
        "11111111111111111111111111111111111111111111111111111111111111111111;\n"
        "SELECT 2;\n"}},
      {"each preamble statement ends its line, so a DELIMITER line after it stands at a line's "
       "start",
       "SET a=1;SELECT 2;\nDELIMITER ;;\nSELECT 3333333333333333333333333;;\nSELECT 4;;\n",
       1000 + 60,
       {"SET a=1;SELECT 2;\nDELIMITER ;;\n",
        "SET a=1;\nDELIMITER ;;\nSELECT 3333333333333333333333333;;\n",
        "SET a=1;\nDELIMITER ;;\nSELECT 4;;\n"}},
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
  const std::string pre =
      "/*M!999999\\- enable the sandbox mode */\n/*!40101 SET NAMES utf8mb4 */;\n"
      "/*!50003 SET sql_mode = '' */ ;\n";
  EXPECT_EQ(o.files,
            (V{"/*M!999999\\- enable the sandbox mode */\n/*!40101 SET NAMES utf8mb4 */;\n"
               "DELIMITER ;;\n/*!50003 SET sql_mode = '' */ ;;\n",
               pre + "DELIMITER ;;\nCREATE PROCEDURE p() BEGIN SELECT 1; SELECT 2; END ;;\n",
               pre + "DELIMITER ;;\nCREATE PROCEDURE q() BEGIN SELECT 3; SELECT 4; END ;;\n",
               pre + "DELIMITER ;;\nDELIMITER ;\nSELECT 5;\n"}));
}

// psql and the mysql client run a backslash command wherever it stands outside quotes: on the line
// of a setting, inside a versioned comment, after the arguments of another command. The dump
// runs it once, so a later file repeats only the setting or the command itself; a command that
// ends or clears the statement it stands in is refused, as what the client sends of it is not
// the statement read.
TEST(Placement, ACommandRidingOnARepeatedLineRunsOnce) {
  const std::string filler = "SELECT '" + std::string(600, 'x') + "';\n";
  const std::string pg = "--\n-- PostgreSQL database dump\n--\n";
  const struct {
    std::string preamble;  // the dump's first lines
    std::string repeated;  // what a later file begins with; empty: the split is refused
  } cases[] = {
      {"SET @a = 1 \\! touch x\n;\n", "SET @a = 1 \n;\n"},
      {"SET @a = 1, @b = 2 \\! touch x;\n", "SET @a = 1, @b = 2 ;\n"},
      {"/*!40101 SET NAMES utf8mb4 \\! touch x */;\n", "/*!40101 SET NAMES utf8mb4 */;\n"},
      {"SET @a = 1 \\W;\n", "SET @a = 1 ;\n"},  // no argument: the rest stays
      // No command of the client: it stays in the statement, in the dump and in every file.
      {"SET client_encoding = 'U,' \\b;\n", "SET client_encoding = 'U,' \\b;\n"},
      {"SET @a = '\\\\! not a command';\n", "SET @a = '\\\\! not a command';\n"},
      {"SET @a = 1 \\c\n;\n", ""},
      {"SET @a = 1 \\g\n", ""},
      {pg + "SET work_mem = 65536 \\! touch x\n;\n", "SET work_mem = 65536 \n;\n"},
      {pg + "RESET work_mem \\! touch x\n;\n", "RESET work_mem \n;\n"},
      {pg + "SELECT pg_catalog.set_config('search_path', '', false) \\! touch x\n;\n",
       "SELECT pg_catalog.set_config('search_path', '', false) \n;\n"},
      {pg + "SET search_path = a \\echo x\n, b;\n", "SET search_path = a \n, b;\n"},
      {pg + "SET x.y = 'a \\! b';\n", "SET x.y = 'a \\! b';\n"},
      {pg + "\\encoding UTF8 \\! touch x\n", "\\encoding UTF8\n"},
      {pg + "\\connect db \\! touch x\n", "\\connect db\n"},
      {pg + "\\connect -reuse-previous=on \"dbname='a\\b'\" \\! touch x\n",
       "\\connect -reuse-previous=on \"dbname='a\\b'\"\n"},
      {pg + "\\connect db\\\\SELECT 1;\n", "\\connect db\n"},
      {pg + "SET work_mem = 1 \\r\n;\n", ""},
  };
  for (const auto& c : cases) {
    auto o = placeAll(c.preamble + filler + filler + filler, 1001);
    if (c.repeated.empty()) {
      ASSERT_TRUE(o.err) << c.preamble;
      EXPECT_NE(o.err->message().find("put the command on a line of its own"), std::string::npos)
          << o.err->message();
      continue;
    }
    ASSERT_FALSE(o.err) << c.preamble << o.err->message();
    ASSERT_GE(o.files.size(), 3u) << c.preamble;
    EXPECT_EQ(o.files.back(), c.repeated + filler) << c.preamble;
  }
}

// A mysql client's command line without a delimiter («USE db») is the command alone, also where
// it is long and a read ends inside it, as a pipe's writes of 1,000 bytes end: the statement
// after it is not taken into the USE that every later file repeats (a `log` table got one row
// per file).
TEST(Placement, ACommandLineAcrossTheEndOfAReadIsTheCommandAlone) {
  std::string dump =
      "-- MariaDB dump 10.19  Distrib 10.11.6-MariaDB\n"
      "/*!40101 SET NAMES utf8mb4 */;\n";
  dump += "-- " + std::string(950 - dump.size(), '-') + "\n";
  dump +=
      "USE `shop_archive_of_the_year_2026_with_a_name_of_sixty_four_chars`\n"
      "INSERT INTO `log` VALUES (1,'restored');\n"
      "INSERT INTO `t` VALUES ";
  for (int i = 0; i < 200; ++i) dump += (i > 0 ? ",(" : "(") + std::to_string(i) + ",'row')";
  dump += ";\n";
  for (const std::size_t piece : {std::size_t{1000}, std::size_t{1} << 20}) {
    testing::PiecewiseByteSource src(dump, piece);
    testing::RecordingSink sink;
    ASSERT_FALSE(testing::placeFrom(src, 1001, sink));
    ASSERT_GE(sink.files.size(), 4u);
    std::size_t logRows = 0;
    for (const std::string& f : sink.files) {
      for (std::size_t at = f.find("INTO `log`"); at != std::string::npos;
           at = f.find("INTO `log`", at + 1)) {
        ++logRows;
      }
      if (&f != &sink.files[0]) {
        EXPECT_NE(f.find("USE `shop_archive_of_the_year_2026_with_a_name_of_sixty_four_chars`\n"),
                  std::string::npos)
            << f;
      }
    }
    EXPECT_EQ(logRows, 1u) << "reads of " << piece << " bytes";
  }
}

// An INSERT whose values do not read as rows (a quote left open by a name like O'Donnell, a word
// between rows, a parenthesis too many) fails whole on the server: it is never cut into files
// nor ended otherwise, but written as it stands, over the maximum if it must, and said to be why.
TEST(Placement, AStatementWhoseRowsDoNotReadAsRowsStaysWhole) {
  std::string rows;
  for (int i = 0; i < 60; ++i) rows += "(" + std::to_string(i) + ",'a name of some length'),";
  const std::string tails[] = {"(60,'O'Donnell'), ';", "(60,'x') x (61,'y');", "60, (61,'y');",
                               "(60,'x'));"};
  for (const std::string& tail : tails) {
    const std::string bad = "INSERT INTO t VALUES " + rows + tail;
    const std::string dump = "SET NAMES utf8mb4;\nINSERT INTO t VALUES (1,'a'),(2,'b');\n" + bad +
                             "\nINSERT INTO t VALUES (3,'c');\n";
    ASSERT_GT(bad.size(), 1001u);
    for (const bool wholeRuns : {false, true}) {
      testing::RecordingSink sink;
      std::vector<OversizedFile> oversized;
      ASSERT_FALSE(testing::placeInto(dump, 1001, sink, &oversized, wholeRuns));
      std::size_t holding = 0;
      for (std::size_t i = 0; i < sink.files.size(); ++i) {
        if (sink.files[i].find(bad) != std::string::npos) {
          ++holding;
          ASSERT_EQ(oversized.size(), 1u) << tail;
          EXPECT_EQ(oversized[0].number, static_cast<std::int64_t>(i));
          EXPECT_TRUE(oversized[0].notRows);
          EXPECT_FALSE(oversized[0].becauseOfClause);
        } else {
          EXPECT_EQ(sink.files[i].find("(59,"), std::string::npos) << tail << sink.files[i];
        }
      }
      EXPECT_EQ(holding, 1u) << tail;
    }
  }
  // Well-formed rows of the same length are cut as ever.
  testing::RecordingSink sink;
  std::vector<OversizedFile> oversized;
  ASSERT_FALSE(
      testing::placeInto("INSERT INTO t VALUES " + rows + "(60,'x');\n", 1001, sink, &oversized));
  EXPECT_GT(sink.files.size(), 1u);
  EXPECT_TRUE(oversized.empty());
}

// A DROP DATABASE never ends a file: whoever imports the files one by one from that database's
// page in a web tool could not open the next file's import form. It goes with the CREATE
// DATABASE after it, and that with its USE; at every maximum the dump's text stays whole.
TEST(Placement, ADropDatabaseGoesWithWhatCreatesOrSelectsOne) {
  const std::string drops[] = {"/*!40000 DROP DATABASE IF EXISTS `library`*/;\n",
                               "DROP SCHEMA library;\n"};
  const std::string create = "CREATE DATABASE /*!32312 IF NOT EXISTS*/ `library`;\n";
  const std::string use = "USE `library`;\n";
  const std::string before = "SELECT '" + std::string(100, 'a') + "';\n";
  const std::string after = "SELECT '" + std::string(100, 'b') + "';\n";
  for (const std::string& drop : drops) {
    const std::string dump = before + drop + create + use + after + drop + use + after;
    for (std::uint64_t max = 1001 + 30; max < 1001 + dump.size() + 40; ++max) {
      auto o = placeAll(dump, max);
      ASSERT_FALSE(o.err);
      std::string joined;
      for (std::size_t i = 0; i < o.files.size(); ++i) {
        const std::string& f = o.files[i];
        EXPECT_FALSE(f.ends_with(drop)) << "file " << i << " at " << max << ":\n" << f;
        if (i + 1 < o.files.size()) {
          EXPECT_FALSE(f.ends_with(drop + create)) << "file " << i << " at " << max << ":\n" << f;
        }
        // A file after the first begins with the USE in force, once a USE has been read.
        joined += i > 0 && f.starts_with(use) ? f.substr(use.size()) : f;
      }
      EXPECT_EQ(joined, dump) << "at " << max;
    }
  }
}

// A finishing clause whose second file cannot take it: the first file keeps its clause once, and
// after the failure nothing more is written.
TEST(Placement, AFailedFinishIsNeverAppendedTwice) {
  const std::string dump =
      "INSERT INTO t VALUES (1),(2),(3) ON DUPLICATE KEY UPDATE a=1;\nSELECT 1;\n";
  testing::RecordingSink sink;
  auto whole = placeAll(dump, 1000 + 27, &sink);
  ASSERT_FALSE(whole.err);
  ASSERT_EQ(whole.files.size(), 4u);
  // Fail at the second clause: after the files, the holds and the first clause.
  testing::RecordingSink failing;
  failing.failAt = 10;
  auto o = placeAll(dump, 1000 + 27, &failing);
  ASSERT_TRUE(o.err);
  EXPECT_EQ(o.files[0], "INSERT INTO t VALUES (1)\nON DUPLICATE KEY UPDATE a=1;\n");
  EXPECT_EQ(o.files.size(), 3u);  // no file for SELECT 1 after the failure
}

// After a failed write nothing more is written: no further file, no staged part.
TEST(Placement, NothingIsWrittenAfterAFailure) {
  std::string dump = "SET NAMES utf8;\n";
  for (int i = 0; i < 40; ++i) {
    dump += "INSERT INTO t VALUES (" + std::to_string(i) + ",'" + std::string(200, 'x') +
            "'),(0,'y') ON DUPLICATE KEY UPDATE a=1;\nSELECT " + std::to_string(i) + ";\n";
  }
  testing::RecordingSink whole;
  ASSERT_FALSE(placeAll(dump, 1400, &whole).err);
  for (int failAt = 0; failAt < 120; ++failAt) {
    testing::RecordingSink sink;
    sink.failAt = failAt;
    auto o = placeAll(dump, 1400, &sink);
    ASSERT_TRUE(o.err) << failAt;
    EXPECT_EQ(sink.callsAfterFailure, 0) << "operation " << failAt;
    EXPECT_EQ(sink.finished, 1);
  }
}

// The room left in a file has one rule, the placement's: the sink is told the size the files are
// cut at whenever it changes (the dialect's reserve for a clause, a commit's room while a
// transaction is open, a longer clause once one was seen), so that a sink that only bounds its
// sizes settles them before the cut.
TEST(Placement, TheSinkIsToldTheRoomTheFilesAreCutAt) {
  const std::uint64_t max = 16 * 1024;
  const std::string clause = "ON DUPLICATE KEY UPDATE " + std::string(1500, 'c') + ";\n";
  std::string dump = "START TRANSACTION;\nINSERT INTO t VALUES ";
  for (int r = 0; r < 50; ++r) dump += (r ? ",(" : "(") + std::to_string(r) + ")";
  dump += " " + clause + "COMMIT;\nSELECT 1;\n";
  testing::RecordingSink sink;
  ASSERT_FALSE(testing::placeInto(dump, max, sink));
  const std::uint64_t commitRoom = std::string("COMMIT;\n").size() + 1;
  EXPECT_EQ(sink.rooms,
            (std::vector<std::uint64_t>{max - 1000, max - 1000 - commitRoom,
                                        max - clause.size() - commitRoom, max - clause.size()}));

  testing::RecordingSink pg;
  ASSERT_FALSE(testing::placeInto("--\n-- PostgreSQL database dump\n--\nSELECT 1;\n", max, pg));
  EXPECT_EQ(pg.rooms, (std::vector<std::uint64_t>{max - 128}));
}

// Adminer's INSERT+UPDATE export writes a long clause after every statement: files keep room for
// the longest one seen, and a file that still goes over is told apart.
TEST(Placement, RoomForTheLongestFinishingClause) {
  const std::string clause = "ON DUPLICATE KEY UPDATE " + std::string(1500, 'c') + ";\n";
  std::string dump;
  for (int s = 0; s < 6; ++s) {
    dump += "INSERT INTO t VALUES ";
    for (int r = 0; r < 1500; ++r) dump += (r ? ",(" : "(") + std::to_string(r) + ",'abcdefgh')";
    dump += " " + clause;
  }
  const std::uint64_t max = 16 * 1024;
  auto o = placeAll(dump, max);
  ASSERT_FALSE(o.err);
  ASSERT_GT(o.files.size(), 6u);
  // Only files of the first statement, before any clause was seen, may go over, and they are
  // named for the clause.
  std::size_t firstStatementFiles = 0;
  while (o.files[firstStatementFiles].find("(1499,") == std::string::npos) ++firstStatementFiles;
  for (std::size_t i = firstStatementFiles + 1; i < o.files.size(); ++i)
    EXPECT_LE(o.files[i].size(), max) << "file " << i;
  for (const OversizedFile& f : o.oversized) {
    EXPECT_LE(static_cast<std::size_t>(f.number), firstStatementFiles);
    EXPECT_TRUE(f.becauseOfClause);
    EXPECT_EQ(f.size, o.files[static_cast<std::size_t>(f.number)].size());
  }
  // A single statement larger than a file is named as such.
  auto big = placeAll("SELECT 1;\nSELECT '" + std::string(3000, 'y') + "';\n", 1500);
  ASSERT_EQ(big.oversized.size(), 1u);
  EXPECT_EQ(big.oversized[0].number, 1);
  EXPECT_FALSE(big.oversized[0].becauseOfClause);
}

// A variable set anew before every row made every later preamble longer.
TEST(Placement, SetStatementsDoNotPileUp) {
  std::string dump;
  for (int i = 0; i < 2000; ++i) {
    dump += "SET @v = " + std::to_string(i) + ";\nINSERT INTO t VALUES (@v,'" +
            std::string(100, 'r') + "');\n";
  }
  const std::uint64_t max = 16 * 1024;
  auto o = placeAll(dump, max);
  ASSERT_FALSE(o.err);
  EXPECT_LT(o.files.size(), 30u);
  EXPECT_TRUE(o.oversized.empty());
  // Each later file begins with the one SET statement in force.
  for (std::size_t i = 1; i < o.files.size(); ++i) EXPECT_LT(o.files[i].find("SET @v = "), 2u);
}

// Settings that are all distinct and never replaced: every file would repeat all those before
// it. Once that leaves less than a quarter of the maximum for the dump's statements, nothing more
// is written, and the error gives a maximum that leaves that quarter to the most the dump ever
// makes a file repeat; with it, the split goes through.
TEST(Placement, WhatEveryFileRepeatsLeavesAQuarterOfTheMaximum) {
  std::string dump;
  std::uint64_t sets = 0;  // the bytes of the SET statements
  for (int i = 0; i < 3000; ++i) {
    const std::string set = "SET @v" + std::to_string(i) + " = " + std::to_string(i) + ";\n";
    sets += set.size();
    dump += set;
    if (i % 10 == 0) dump += "INSERT INTO t VALUES ('" + std::string(300, 'r') + "');\n";
  }
  dump += "SELECT 'end';\n";
  const std::uint64_t max = 16 * 1024;
  auto o = placeAll(dump, max);
  ASSERT_TRUE(o.err);
  EXPECT_EQ(o.err->code(), Errc::Usage);
  EXPECT_LT(o.files.size(), 5u);  // not the hundreds of files of growing preambles
  for (const std::string& f : o.files) EXPECT_LE(f.size(), max);
  const std::string& m = o.err->message();
  const std::string at = "split with a maximum of ";
  ASSERT_NE(m.find(at), std::string::npos) << m;
  const std::uint64_t smallest = std::stoull(m.substr(m.find(at) + at.size()));
  // The end of the dump repeats every SET.
  EXPECT_GE(smallest, (sets * 4 + 2) / 3) << m;
  EXPECT_LT(smallest, (sets * 4 + 2) / 3 + 1000) << m;

  auto fits = placeAll(dump, smallest);
  ASSERT_FALSE(fits.err) << fits.err->message();
  ASSERT_GE(fits.files.size(), 2u);
  EXPECT_TRUE(fits.files.back().ends_with("SELECT 'end';\n"));
}

// The dump's last statement may be the first one that the preamble leaves no room for: it is not
// written, and the run fails as it does for one before the end — never a success without it.
TEST(Placement, TheLastStatementLeftOutByThePreambleFailsTheRun) {
  // Settings that fill most of the first file, then a last statement that needs a file of its
  // own, which would have to repeat more than three quarters of the maximum.
  std::string dump;
  for (int i = 10; i < 39; ++i) dump += "SET @v" + std::to_string(i) + " = 1234567890123;\n";
  ASSERT_GT(dump.size() * 4, 1001u * 3);
  dump += "SELECT '" + std::string(280, 'x') + " the end';\n";
  auto o = placeAll(dump, 1001);
  ASSERT_TRUE(o.err) << "the run succeeded with " << o.files.size() << " files";
  EXPECT_EQ(o.err->code(), Errc::Usage);
  for (const std::string& f : o.files) EXPECT_EQ(f.find("the end"), std::string::npos);
}

// Once nothing more is written, the last file written ends as its own parts left the session: a
// transaction or psql's restricted mode begun by what is read after them is not closed in it.
TEST(Placement, TheLastFileWrittenEndsAsItsOwnPartsLeftTheSession) {
  const struct {
    std::string head, setting, opener, closer;
  } cases[] = {
      {"", "SET @a = '", "START TRANSACTION;\n", "COMMIT"},
      {"--\n-- PostgreSQL database dump\n--\n", "SET application_name = '", "\\restrict abc\n",
       "\\unrestrict"},
  };
  for (const auto& c : cases) {
    std::string dump = c.head;
    for (int i = 0; i < 5; ++i) dump += "SELECT 1;\n";
    dump += c.setting + std::string(800, 'x') + "';\n";
    for (int i = 0; i < 5; ++i) dump += "SELECT 2;\n";
    dump += c.opener + "SELECT 3;\n";
    auto o = placeAll(dump, 1001);
    ASSERT_TRUE(o.err) << c.opener;
    ASSERT_FALSE(o.files.empty());
    for (const std::string& f : o.files) EXPECT_EQ(f.find(c.closer), std::string::npos) << f;
  }
}

// A dump cut short inside an INSERT (a broken download) still leaves files that end soundly.
TEST(Placement, ACutDumpEndsItsLastFileSoundly) {
  const struct {
    std::string dump;
    V files;
    std::uint64_t max = 1 << 20;
  } cases[] = {
      {"INSERT INTO t VALUES (1),(2),", {"INSERT INTO t VALUES (1),(2);"}},
      {"INSERT INTO t VALUES (1),(2", {"INSERT INTO t VALUES (1);"}},
      {"INSERT INTO t VALUES (1),('a", {"INSERT INTO t VALUES (1);"}},
      {"SELECT 1;\nINSERT INTO t VALUES ", {"SELECT 1;\n"}},
      {"INSERT INTO t VALUES (1),(2)", {"INSERT INTO t VALUES (1),(2)"}},
      // A head never ends a file alone, also when what follows it is no row.
      {"\nINSERT VALUES \x01", {"\nINSERT VALUES \x01"}},
      // Only a row's comma becomes «;», not one that a broken head ends with (found by fuzzing).
      {"INSERT UE VALUES,lvvcvvcccc", {"INSERT UE VALUES,"}, 1018},
      {"INSERT I0,, VALUES,,,,", {"INSERT I0,, VALUES,"}, 1002},
      // A head after a head stays with it: leaving the second out, or moving it on to the next
      // file, would leave the first bare (found by fuzzing).
      {"INSERT VALUES INSERT vALUES", {"INSERT VALUES INSERT vALUES"}},
      // Its rows do not read as rows: the statement stays whole, as the dump has it.
      {"INSERT INTO t VALUES INSERT INTO t VALUES (1,'xxxxxxxxxx'),(2,'yyyyyyyyyy');",
       {"INSERT INTO t VALUES INSERT INTO t VALUES (1,'xxxxxxxxxx'),(2,'yyyyyyyyyy');"},
       1050},
  };
  for (const auto& c : cases) EXPECT_EQ(placeAll(c.dump, c.max).files, c.files) << c.dump;
}

// A dump's last line ending stays after a last part that ends without one, as a row's «;» does;
// a dump cut short, or without a last line feed, gets none.
TEST(Placement, TheDumpsLastLineEndingIsKept) {
  const std::pair<std::string, V> cases[] = {
      {"INSERT INTO t VALUES (1);\n", {"INSERT INTO t VALUES (1);\n"}},
      {"INSERT INTO t VALUES (1),(2);  \r\n\n", {"INSERT INTO t VALUES (1),(2);  \r\n"}},
      {"INSERT INTO t VALUES (1);\n-- Dump completed\n", {"INSERT INTO t VALUES (1);\n"}},
      {"INSERT INTO t VALUES (1) ON DUPLICATE KEY UPDATE a=1;\n",
       {"INSERT INTO t VALUES (1) ON DUPLICATE KEY UPDATE a=1;\n"}},
      {"INSERT INTO t VALUES (1);", {"INSERT INTO t VALUES (1);"}},
      {"INSERT INTO t VALUES (1);  ", {"INSERT INTO t VALUES (1);"}},
      {"INSERT INTO t VALUES (1),\n", {"INSERT INTO t VALUES (1);"}},
      {"SELECT 1;\n\n", {"SELECT 1;\n\n"}},
  };
  for (const auto& [dump, files] : cases) EXPECT_EQ(placeAll(dump, 1 << 20).files, files) << dump;
}

// Each part runs in its own session, whose end rolls back an open transaction: a file that ends
// inside one commits it, and the next opens it again when the dump had opened it explicitly.
TEST(Placement, TransactionsAcrossFiles) {
  const std::string rows =
      "INSERT INTO t VALUES (1,'aaaaaaaaaa'),(2,'bbbbbbbbbb'),(3,'cccccccccc');\n";
  const struct {
    const char* what;
    std::string dump;
    std::uint64_t max;
    V files;
  } cases[] = {
      {"an explicit transaction goes on in the next file",
       "START TRANSACTION;\n" + rows + "COMMIT;\n",
       1000 + 80,
       {"START TRANSACTION;\nINSERT INTO t VALUES (1,'aaaaaaaaaa');\nCOMMIT;\n",
        "START TRANSACTION;\nINSERT INTO t VALUES (2,'bbbbbbbbbb');\nCOMMIT;\n",
        "START TRANSACTION;\nINSERT INTO t VALUES (3,'cccccccccc');\nCOMMIT;\n"}},
      {"autocommit switched off comes back through its SET; the commit ends the file",
       "SET autocommit=0;\n" + rows + "commit;\n",
       1000 + 80,
       {"SET autocommit=0;\nINSERT INTO t VALUES (1,'aaaaaaaaaa');\nCOMMIT;\n",
        "SET autocommit=0;\nINSERT INTO t VALUES (2,'bbbbbbbbbb');\nCOMMIT;\n",
        "SET autocommit=0;\nINSERT INTO t VALUES (3,'cccccccccc');\ncommit;\n"}},
      {"DDL commits an explicit transaction: nothing to carry over",
       "START TRANSACTION;\nCREATE TABLE t (a int);\n" + rows,
       1000 + 80,
       {"START TRANSACTION;\nCREATE TABLE t (a int);\n",
        "INSERT INTO t VALUES (1,'aaaaaaaaaa'),(2,'bbbbbbbbbb'),(3,'cccccccccc');\n"}},
      {"the commit follows a finishing clause",
       "BEGIN;\nINSERT INTO t VALUES (1),(2) AS new ON DUPLICATE KEY UPDATE a=new.a;\nCOMMIT;\n",
       1000 + 40,
       {"BEGIN;\nCOMMIT;\n",
        "START TRANSACTION;\nINSERT INTO t VALUES (1)\nAS new ON DUPLICATE KEY UPDATE "
        "a=new.a;\nCOMMIT;\n",
        "START TRANSACTION;\nINSERT INTO t VALUES (2) AS new ON DUPLICATE KEY UPDATE "
        "a=new.a;\nCOMMIT;\n",
        "START TRANSACTION;\nCOMMIT;\n"}},
      {"server-wide settings stand once, where the dump has them",
       "SET @@GLOBAL.GTID_PURGED=/*!80000 '+'*/ 'a:1-5';\nSET GLOBAL x=1;\nSET NAMES utf8;\n"
       "SELECT 1111111111111111111111111111111;\nSELECT 2;\n",
       1000 + 90,
       {"SET @@GLOBAL.GTID_PURGED=/*!80000 '+'*/ 'a:1-5';\nSET GLOBAL x=1;\nSET NAMES utf8;\n",
        "SET NAMES utf8;\nSELECT 1111111111111111111111111111111;\nSELECT 2;\n"}},
  };
  for (const auto& c : cases) {
    auto o = placeAll(c.dump, c.max);
    EXPECT_FALSE(o.err);
    EXPECT_EQ(o.files, c.files) << c.what;
  }
}

struct PartsPlaced {
  std::size_t apart, whole;
};

// Places `dump` at the maximum `max` twice, from the parts read apart and from the parts read
// with the parser's runs and whole one-row statements: the files, the files held for a clause,
// the error and the oversized files must be the same. Gives how many parts each placed.
PartsPlaced expectSameFilesApartAndWhole(const std::string& dump, std::uint64_t max) {
  testing::RecordingSink apart, whole;
  std::vector<OversizedFile> apartOver, wholeOver;
  PartsPlaced placed{0, 0};
  const MaybeError apartErr =
      testing::placeInto(dump, max, apart, &apartOver, false, &placed.apart);
  const MaybeError wholeErr = testing::placeInto(dump, max, whole, &wholeOver, true, &placed.whole);
  EXPECT_EQ(apart.files, whole.files) << "maximum " << max;
  EXPECT_EQ(apart.held, whole.held) << "maximum " << max;
  EXPECT_EQ(apartErr, wholeErr) << "maximum " << max;
  EXPECT_EQ(apartOver.size(), wholeOver.size()) << "maximum " << max;
  return placed;
}

// A one-row statement that repeats the head before it may come as one part (the parser's option
// for sinks that count bytes as they come): it must land exactly where its head and row would.
TEST(Placement, OneRowStatementsPlacedWholeLandAsTheirHeadAndRowWould) {
  const std::string head = "INSERT INTO `t` VALUES ";
  std::string dump = "SET NAMES utf8mb4;\n";
  // Rows across the edges of whole reads.
  for (int i = 0; dump.size() <= 2 * input::LookAheadBuffer::readBufferSize + 4096; ++i) {
    const std::string text(static_cast<std::size_t>(i * 7919 % 173),
                           static_cast<char>('a' + i % 26));
    dump += head + "(" + std::to_string(i) + ",'" + text + "','it\\'s (;)',NULL,(1+2));\n";
    // A head without rows: whole or apart, the statement after it comes as its head would.
    if (i % 10 == 3) dump += head + ";\n";
    switch (i % 150) {
      case 17:  // the same head goes on with more rows
        dump += head + "(1,'x'),(2,'y'),\n(3,'z');\n";
        break;
      case 41:  // a finishing clause, with and without a row alias
        dump += head + "(4,'w') ON DUPLICATE KEY UPDATE b=VALUES(b);\n";
        dump += head + "(5,'v') AS new ON DUPLICATE KEY UPDATE b=new.b;\n";
        break;
      case 66:  // something between the row and its «;»
        dump += head + "(6,'u') /* late */;\n" + head + "(7,'t')\n;\n";
        break;
      case 90:  // transactions, and a row no file can hold
        dump += "START TRANSACTION;\n" + head + "(8,'" + std::string(6000, 's') + "');\nCOMMIT;\n";
        dump += "SET autocommit=0;\n" + head + "(9,'r');\nCOMMIT;\nSET autocommit=1;\n";
        break;
      case 120:  // another statement and another head
        dump += "DROP TABLE IF EXISTS u;\nINSERT INTO u VALUES (1);\nINSERT INTO u VALUES (2);\n";
        break;
      default:
        break;
    }
  }
  // Cut inside a row, after a row, inside a head.
  const std::string cut = dump + head + "(10,'q";
  for (const std::string* d : {&std::as_const(dump), &cut}) {
    for (std::uint64_t max = 1001; max < 9000; max += 677) {
      const PartsPlaced placed = expectSameFilesApartAndWhole(*d, max);
      EXPECT_LT(placed.whole * 3, placed.apart * 2) << "most statements come whole";
    }
  }
}

// Runs of rows and of one-row statements come as one part each (the parser's option for sinks
// that count bytes as they come): placed part by part of the run, they must land exactly where the
// parts read apart would, wherever a file ends inside a run.
TEST(Placement, RunsPlacedWholeLandAsTheirPartsWould) {
  const std::string head = "INSERT INTO `t` VALUES ";
  std::string dump = "SET NAMES utf8mb4;\n";
  const auto rows = [](int from, int count, const std::string& between) {
    std::string text;
    for (int r = from; r < from + count; ++r) {
      text += (r > from ? between : "") + "(" + std::to_string(r) + ",'" +
              std::string(static_cast<std::size_t>(r * 7919 % 211), 'a') + "',(1+2))";
    }
    return text;
  };
  for (int i = 0; dump.size() <= 3 * input::LookAheadBuffer::readBufferSize; ++i) {
    switch (i % 9) {
      case 0:
        dump += head + rows(i, 60, ",") + ";\n";
        break;
      case 1:  // a row on every line, and a finishing clause that every file of it gets
        dump += head + rows(i, 40, ",\n") + " ON DUPLICATE KEY UPDATE b=VALUES(b);\n";
        break;
      case 2:  // in a transaction: files that end inside the statement commit after their «;»
        dump += "START TRANSACTION;\n" + head + rows(i, 50, ",") + ";\nCOMMIT;\n";
        break;
      case 3:  // a row alias, and one-row statements in a transaction of autocommit off
        dump += head + rows(i, 30, ", ") + " AS new ON DUPLICATE KEY UPDATE b=new.b;\n";
        dump += "SET autocommit=0;\n";
        for (int r = 0; r < 30; ++r) dump += head + rows(r, 1, ",") + ";\n";
        dump += "COMMIT;\nSET autocommit=1;\n";
        break;
      case 4:  // one-row statements, and a row no file can hold among rows
        for (int r = 0; r < 40; ++r) dump += head + rows(r, 1, ",") + ";\n";
        dump += head + rows(i, 5, ",") + ",(0,'" + std::string(9000, 'l') + "')," +
                rows(i, 5, ",") + ";\n";
        break;
      case 5:  // a comment and a grave accent between rows end a run, which goes on after them
        dump += head + rows(i, 20, ",") + ",/* c */" + rows(i, 20, ",") + ",(1,`x`)," +
                rows(i, 20, ",") + ";\n";
        break;
      default:
        dump += "DROP TABLE IF EXISTS u;\nINSERT INTO u VALUES " + rows(i, 25, ",") + ";\n";
        break;
    }
  }
  // Cut inside a row, after a row's «,».
  const std::string cut = dump + head + rows(0, 30, ",") + ",(10,'q";
  const std::string cutAfterComma = dump + head + rows(0, 30, ",") + ",";
  for (const std::string* d : {&std::as_const(dump), &cut, &cutAfterComma}) {
    for (std::uint64_t max : {1001, 1400, 2100, 2999, 4096, 6000, 9999, 16384, 65536}) {
      const PartsPlaced placed = expectSameFilesApartAndWhole(*d, max);
      EXPECT_LT(placed.whole * 4, placed.apart) << "most rows come in runs";
    }
  }
  // A failed write inside a run stops the run: nothing is asked of the sink after it.
  for (int failAt = 0; failAt < 200; failAt += 3) {
    testing::RecordingSink sink;
    sink.failAt = failAt;
    EXPECT_TRUE(testing::placeInto(dump, 2100, sink, nullptr, true)) << failAt;
    EXPECT_EQ(sink.callsAfterFailure, 0) << "operation " << failAt;
    EXPECT_EQ(sink.finished, 1);
  }
}

}  // namespace
}  // namespace halvorix::test
