#include "core/split/splitter.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/sql/parser.h"
#include "splitfixture.h"
#include "testhelpers.h"

namespace halvorix::core {
namespace {

using testing::readFile;
using testing::writeFile;
using V = std::vector<std::string>;

class SplitterTest : public testing::SplitFixture {};

const std::string firstDump =
    "USE shop;\nSET NAMES utf8;\nINSERT INTO t VALUES (1,'a'),(2,'b'),(3,'c');\nSELECT 1;\n";
const std::string secondDump =
    "SET NAMES utf8;\nUSE shop;\nINSERT INTO t (a) VALUES (1),(2),(3),(4),(5),(6),(7),(8),(9) ON "
    "DUPLICATE KEY UPDATE a=a;\nSELECT 1;\n";

TEST_F(SplitterTest, WorkedExamples) {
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
    auto o = split(c.dump, c.max, c.name);
    ASSERT_FALSE(o.splitErr) << o.splitErr->Message();
    EXPECT_FALSE(o.doneErr);
    EXPECT_EQ(o.doneCount, 1);
    EXPECT_EQ(o.files, c.files) << c.name << " at " << c.max;
    std::filesystem::remove_all(dir + "/out");
  }
}

TEST_F(SplitterTest, SoundFilesWhereTheStepsBreakThem) {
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
    auto o = split(c.dump, c.max);
    ASSERT_FALSE(o.splitErr) << o.splitErr->Message();
    EXPECT_FALSE(o.doneErr);
    EXPECT_EQ(o.files, c.files) << c.what;
    std::filesystem::remove_all(dir + "/out");
  }
}

TEST_F(SplitterTest, ClientStateInPreambles) {
  const std::string dump =
      "/*M!999999\\- enable the sandbox mode */\n"
      "/*!40101 SET NAMES utf8mb4 */;\n"
      "DELIMITER ;;\n"
      "/*!50003 SET sql_mode = '' */ ;;\n"
      "CREATE PROCEDURE p() BEGIN SELECT 1; SELECT 2; END ;;\n"
      "CREATE PROCEDURE q() BEGIN SELECT 3; SELECT 4; END ;;\n"
      "DELIMITER ;\n"
      "SELECT 5;\n";
  auto o = split(dump, 1000 + 150);
  ASSERT_FALSE(o.splitErr);
  EXPECT_FALSE(o.doneErr);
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

TEST_F(SplitterTest, Naming) {
  const std::pair<std::string, std::string> pure[] = {
      {"/data/shop.sql", "shop"},  {"/data/shop.sql.txt", "shop.sql"},
      {"/data/shop", "shop"},      {"/data/old.files/shop", "shop"},
      {"/data/.sql", ""},          {"", "."},
      {"/data/shop.sql/", "shop"},
  };
  for (const auto& [path, want] : pure) EXPECT_EQ(getPureFilename(path), want) << path;
  const std::pair<std::string, std::string> proposals[] = {
      {"/data/dump.sql", "/data/dump_split"},
      {"/data/archive.tar.gz", "/data/archive.tar_split"},
      {"/data/dump", "/data/dump_split"},
      {"/data/.sql", "/data/_split"},
      {"dump.sql", "./dump_split"},
      {"/dump.sql", "/dump_split"},
      {"/data//dump.sql", "/data/dump_split"},
  };
  for (const auto& [path, want] : proposals) EXPECT_EQ(proposeTargetDirectory(path), want) << path;

  auto s = NewSplitter("/data/shop.sql", "/data/out", 2 << 20, nullptr);
  s->setPadding(2);
  EXPECT_EQ(s->getFileName(0), "/data/out/shop_00.sql");
  EXPECT_EQ(s->getFileName(12), "/data/out/shop_12.sql");
  EXPECT_EQ(s->getFileName(100), "/data/out/shop_100.sql");

  // Padding from the estimated number of parts: 25 MiB at 10 MiB is 3 parts, at 1 MiB 25.
  const std::string big(25 << 20, ' ');
  for (const auto& [max, name] : {std::pair{10u << 20, "shop_0.sql"}, {1u << 20, "shop_00.sql"}}) {
    auto o = split(big, max, "shop.sql");
    ASSERT_FALSE(o.splitErr);
    EXPECT_TRUE(std::filesystem::exists(dir + "/out/" + name)) << name;
    std::filesystem::remove_all(dir + "/out");
  }
}

TEST_F(SplitterTest, EmptyAndSingleStatementDumps) {
  for (const std::string dump : {"", "  \n-- only a comment\n"}) {
    auto o = split(dump, 2 << 20, "empty.sql");
    ASSERT_FALSE(o.splitErr);
    EXPECT_FALSE(o.doneErr);
    EXPECT_EQ(o.progressCount, 0);
    EXPECT_EQ(o.files, V{""});
    EXPECT_TRUE(std::filesystem::exists(dir + "/out/empty_0.sql"));
    std::filesystem::remove_all(dir + "/out");
  }
  auto o = split("SELECT 1;", 2 << 20);
  EXPECT_EQ(o.files, V{"SELECT 1;"});
  EXPECT_EQ(o.progressCount, 1);
}

TEST_F(SplitterTest, SplitFailures) {
  // Missing dump.
  {
    auto s = NewSplitter(dir + "/missing.sql", dir + "/out", 2 << 20, nullptr);
    auto err = s->Split();
    ASSERT_TRUE(err);
    EXPECT_NE(err->Message().find(dir + "/missing.sql"), std::string::npos) << err->Message();
    EXPECT_FALSE(std::filesystem::exists(dir + "/out"));
  }
  // Binary first line; a first line over 64 KiB is not checked.
  {
    auto o = split("\x1f\x8b\x08\x00\xff\n", 2 << 20);
    ASSERT_TRUE(o.splitErr);
    EXPECT_EQ(*o.splitErr, ErrorIsBinaryFile);
    EXPECT_FALSE(std::filesystem::exists(dir + "/out"));
    o = split("SELECT 1;\n\xff\xfe", 2 << 20);
    EXPECT_FALSE(o.splitErr);
    std::filesystem::remove_all(dir + "/out");
    o = split(std::string(70000, 'a') + "\xff\n", 2 << 20);
    EXPECT_FALSE(o.splitErr);
    std::filesystem::remove_all(dir + "/out");
  }
  // A maximum below the reserve is refused before anything is created.
  {
    auto o = split("SELECT 1;", 1000);
    ASSERT_TRUE(o.splitErr);
    EXPECT_EQ(o.splitErr->Message(), "the maximum part size must be at least 1001 bytes");
    EXPECT_FALSE(std::filesystem::exists(dir + "/out"));
    o = split("SELECT 1;", 0);
    EXPECT_TRUE(o.splitErr);
  }
  // The target is a file, or lies where nothing can be created.
  {
    writeFile(dir + "/out", "a file");
    auto o = split("SELECT 1;", 2 << 20);
    ASSERT_TRUE(o.splitErr);
    EXPECT_EQ(o.splitErr->Message(), "mkdir " + dir + "/out: Not a directory");
    std::filesystem::remove(dir + "/out");
    auto s = NewSplitter(dir + "/dump.sql", "/proc/halvorix/out", 2 << 20, nullptr);
    EXPECT_TRUE(s->Split());
  }
}

TEST_F(SplitterTest, TargetDirectoryAndFileModes) {
  const mode_t old = ::umask(022);
  std::filesystem::create_directories(dir + "/out");
  writeFile(dir + "/out/keep.txt", "mine");
  writeFile(dir + "/out/dump_0.sql", "old content that is longer");
  auto o = split("SELECT 1;", 2 << 20);
  EXPECT_EQ(o.files, V{"SELECT 1;"});
  EXPECT_EQ(readFile(dir + "/out/keep.txt"), "mine");
  std::filesystem::remove_all(dir + "/out");

  auto s = NewSplitter(dir + "/dump.sql", dir + "/a/b/out", 2 << 20, nullptr);
  ASSERT_FALSE(s->createTargetDir());
  struct stat st {};
  ASSERT_EQ(::stat((dir + "/a/b/out").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  o = split("SELECT 1;", 2 << 20);
  ASSERT_EQ(::stat((dir + "/out/dump_0.sql").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  ::umask(old);
}

TEST_F(SplitterTest, CancelWritesTheStagedPartAndReportsOnce) {
  auto o = split("SELECT 1;\nSELECT 2;\nSELECT 3;\n", 2 << 20, "dump.sql",
                 [](testing::RecordingPort& port, Splitter& s) {
                   port.onProgress = [&s] { s.CancelSplitting(); };
                 });
  ASSERT_FALSE(o.splitErr);
  EXPECT_EQ(o.doneCount, 1);
  ASSERT_TRUE(o.doneErr);
  EXPECT_EQ(o.doneErr->Message(), "canceled");
  EXPECT_EQ(o.files, V{"SELECT 1;\n"});
}

TEST_F(SplitterTest, CancelBeforeTheWorkerStartsIsKept) {
  auto o = split("SELECT 1;\nSELECT 2;\nSELECT 3;\n", 2 << 20, "dump.sql",
                 [](testing::RecordingPort&, Splitter& s) { s.CancelSplitting(); });
  ASSERT_FALSE(o.splitErr);
  ASSERT_TRUE(o.doneErr);
  EXPECT_EQ(*o.doneErr, ErrorCanceled);
  EXPECT_EQ(o.files, V{"SELECT 1;\n"});
}

TEST_F(SplitterTest, ErrorsEndTheRun) {
  // An unterminated quote: the staged part is written, the broken statement is not.
  auto o = split("SELECT 1;\nSELECT 2;\nSELECT 'x;\n", 2 << 20);
  ASSERT_TRUE(o.doneErr);
  EXPECT_EQ(o.doneErr->Message(), "missing closing ' quote");
  EXPECT_EQ(o.files, V{"SELECT 1;\nSELECT 2;\n"});
  std::filesystem::remove_all(dir + "/out");

  // A full disk is never taken for success.
  std::filesystem::create_directories(dir + "/out");
  std::filesystem::create_symlink("/dev/full", dir + "/out/dump_0.sql");
  o = split("SELECT 1;\nSELECT 2;\n", 2 << 20);
  ASSERT_FALSE(o.splitErr);
  ASSERT_TRUE(o.doneErr);
  EXPECT_NE(o.doneErr->Message().find("No space left on device"), std::string::npos)
      << o.doneErr->Message();
}

TEST_F(SplitterTest, AFailedFinishIsNeverAppendedTwice) {
  const std::string dump =
      "INSERT INTO t VALUES (1),(2),(3) ON DUPLICATE KEY UPDATE a=1;\nSELECT 1;\n";
  auto s = NewSplitter(dir + "/dump.sql", dir + "/out", 1000 + 27, nullptr);
  ASSERT_FALSE(s->createTargetDir());
  ASSERT_FALSE(s->openNewFile());
  runereader::StringByteSource src(dump);
  scanner sc(src);
  parser p(sc);
  MaybeError err;
  for (;;) {
    queryPart part;
    ASSERT_FALSE(p.parseNext(part));
    if (part.Type == queryPartTypeEOFParse) break;
    const bool next = part.Type == queryPartTypeQuery;  // the finishing part is staged now
    if (next) std::filesystem::remove(s->getFileName(1));
    err = s->addQueryPart(part);
    if (err) break;
  }
  ASSERT_TRUE(err);  // file 1 is gone
  EXPECT_TRUE(s->addLastQueryPart());
  (void)s->closeCurrentFile();
  EXPECT_EQ(readFile(s->getFileName(0)),
            "INSERT INTO t VALUES (1)\nON DUPLICATE KEY UPDATE a=1;\n");
}

TEST_F(SplitterTest, Readme) {
  auto o = split("SELECT 1;", 10485760, "shop.sql");
  ASSERT_FALSE(o.splitErr);
  writeFile(dir + "/out/README.md",
            "an old readme that is longer than the new one" + std::string(999, '!'));
  ASSERT_FALSE(o.splitter->CreateReadme("MB", "1.1.0"));
  EXPECT_EQ(
      readFile(dir + "/out/README.md"),
      "Splitted Dump Readme\n====================\n\nThis splitted dump was created from the "
      "file " +
          dir +
          "/shop.sql and each part has a maximum file size of 10 MB.\n\nTo "
          "execute the dump, execute the single sql files in numerical order.\n\nThe splitted "
          "dump was created with the Halvorix, Version 1.1.0.\n\nVisit [the "
          "homepage](https://halvorix.app) for more information.\n");
  std::filesystem::remove_all(dir + "/out");
  EXPECT_TRUE(o.splitter->CreateReadme("MB", "1.1.0"));
}

}  // namespace
}  // namespace halvorix::core
