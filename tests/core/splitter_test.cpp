#include "core/split/splitter.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/split/countingreader.h"
#include "core/sql/parser.h"
#include "splitfixture.h"
#include "testhelpers.h"

namespace halvorix::core {
namespace {

using testing::readFile;
using testing::writeFile;
using V = std::vector<std::string>;

class SplitterTest : public testing::SplitFixture {};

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

  partFileSink sink("/data/out", getPureFilename("/data/shop.sql"));
  sink.setPadding(2);
  EXPECT_EQ(sink.getFileName(0), "/data/out/shop_00.sql");
  EXPECT_EQ(sink.getFileName(12), "/data/out/shop_12.sql");
  EXPECT_EQ(sink.getFileName(100), "/data/out/shop_100.sql");

  // Padding from the estimated number of parts: 25 MiB at 10 MiB is 3 parts, at 1 MiB 25.
  const std::string big(25 << 20, ' ');
  for (const auto& [max, name] : {std::pair{10u << 20, "shop_0.sql"}, {1u << 20, "shop_00.sql"}}) {
    auto o = split(big + "SELECT 1;", max, "shop.sql");
    ASSERT_FALSE(o.splitErr);
    EXPECT_TRUE(std::filesystem::exists(dir + "/out/" + name)) << name;
    std::filesystem::remove_all(dir + "/out");
  }
}

// A dump without statements gives no part file at all (an empty file 0 would look like a part).
TEST_F(SplitterTest, EmptyAndSingleStatementDumps) {
  for (const std::string dump : {"", "  \n-- only a comment\n"}) {
    auto o = split(dump, 2 << 20, "empty.sql");
    ASSERT_FALSE(o.splitErr);
    EXPECT_FALSE(o.doneErr);
    EXPECT_EQ(o.progressCount, 0);
    EXPECT_EQ(o.files, V{});
    EXPECT_EQ(o.splitter->PartFileCount(), 0);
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

  writeFile(dir + "/dump.sql", "SELECT 1;");
  auto port = std::make_shared<testing::RecordingPort>();
  auto s = NewSplitter(dir + "/dump.sql", dir + "/a/b/out", 2 << 20, port);
  ASSERT_FALSE(s->Split());
  port->waitForDone();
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
  EXPECT_EQ(o.files, V{});  // the worker stops at its first read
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

// A cut download or a file that shrinks while it is read is never taken for a whole dump: the run
// fails and says so, and the files written before stay sound.
TEST_F(SplitterTest, TruncatedDumpsAreErrors) {
  const std::string truncated = "the dump ends inside an INSERT statement: it looks truncated";
  const struct {
    std::string dump;
    std::string err;
    V files;
  } cases[] = {
      {"INSERT INTO t VALUES (1),(2),", truncated, {"INSERT INTO t VALUES (1),(2);"}},
      {"INSERT INTO t VALUES (1),(2, 'x'", truncated, {"INSERT INTO t VALUES (1);"}},
      {"SELECT 1;\nINSERT INTO t VALUES ", truncated, {"SELECT 1;\n"}},
      {"INSERT INTO t VALUES (1),(2)", "", {"INSERT INTO t VALUES (1),(2)"}},
      {"SELECT 1", "", {"SELECT 1"}},
  };
  for (const auto& c : cases) {
    auto o = split(c.dump, 2 << 20);
    ASSERT_FALSE(o.splitErr);
    EXPECT_EQ(o.doneErr ? o.doneErr->Message() : "", c.err) << c.dump;
    EXPECT_EQ(o.files, c.files) << c.dump;
    std::filesystem::remove_all(dir + "/out");
  }

  std::string dump;
  for (int i = 0; i < 20000; ++i) dump += "SELECT " + std::to_string(i) + ";\n";
  const std::string path = dir + "/dump.sql";
  auto o = split(dump, 2 << 20, "dump.sql", [&](testing::RecordingPort& port, Splitter&) {
    port.onProgress = [&, grown = false]() mutable {
      if (!grown) writeFile(path, dump + "SELECT 'more';\n");
      grown = true;
    };
  });
  ASSERT_TRUE(o.doneErr);
  EXPECT_NE(o.doneErr->Message().find("the dump changed while it was read"), std::string::npos)
      << o.doneErr->Message();
}

// A full disk ends the run at once: no further part file appears after the failure.
TEST_F(SplitterTest, NothingIsWrittenAfterAFailedWrite) {
  std::filesystem::create_directories(dir + "/out");
  std::filesystem::create_symlink("/dev/full", dir + "/out/dump_00.sql");
  std::string dump;
  for (int i = 0; i < 3000; ++i) dump += "SELECT " + std::to_string(i) + ";\n";
  auto o = split(dump, 1001 + 100);
  ASSERT_TRUE(o.doneErr);
  EXPECT_NE(o.doneErr->Message().find("No space left on device"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir + "/out/dump_01.sql"));
}

// A cancel reaches the worker at its next read of the dump, also inside one long statement.
TEST_F(SplitterTest, CancelReachesAStatementBeingRead) {
  const std::string path = dir + "/big.sql";
  writeFile(path, "INSERT INTO t VALUES ('" + std::string(8 << 20, 'x') + "');\n");
  std::atomic<bool> canceled{false};
  // Sets the cancel flag once the first block has been read, as a user's Cancel would.
  class cancelAfterFirstRead final : public runereader::ByteSource {
   public:
    cancelAfterFirstRead(countingReader& in, std::atomic<bool>& flag) : in_(in), flag_(flag) {}
    runereader::ReadResult ReadSome(char* buf, std::size_t len) override {
      auto r = in_.ReadSome(buf, len);
      flag_ = true;
      return r;
    }

   private:
    countingReader& in_;
    std::atomic<bool>& flag_;
  };
  countingReader in(::open(path.c_str(), O_RDONLY), path, &canceled);
  cancelAfterFirstRead source(in, canceled);
  scanner sc(source);
  parser p(sc);
  queryPart part;
  MaybeError err;
  for (int i = 0; i < 3 && !err; ++i) err = p.parseNext(part);  // the head, then the row
  ASSERT_TRUE(err);
  EXPECT_EQ(*err, ErrorCanceled);
  EXPECT_LT(in.read, 1 << 20);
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
