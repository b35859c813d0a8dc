#include "core/split/splitter.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/split/dumpinput.h"
#include "core/split/dumptextcheck.h"
#include "core/split/targetlock.h"
#include "core/sql/dialect.h"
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
      {"/data/shop.sql", "shop"},
      {"/data/shop.sql.txt", "shop.sql"},
      {"/data/shop", "shop"},
      {"/data/old.files/shop", "shop"},
      {"/data/.sql", ""},
      {"", "."},
      {"/data/shop.sql/", "shop"},
      {"/data/shop.sql.gz", "shop"},
      {"/data/shop.sql.zst", "shop"},
      {"/data/shop.gz", "shop"},
      {"/data/archive.tar.gz", "archive.tar"},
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

  partFileNames names("/data/out", getPureFilename("/data/shop.sql"));
  names.setPadding(2);
  EXPECT_EQ(names.getFileName(0), "/data/out/shop_00.sql");
  EXPECT_EQ(names.getFileName(12), "/data/out/shop_12.sql");
  EXPECT_EQ(names.getFileName(100), "/data/out/shop_100.sql");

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
  // A directory, or a binary start: nothing is created. A first line over 64 KiB is not checked.
  {
    std::filesystem::create_directories(dir + "/folder.sql");
    auto s = NewSplitter(dir + "/folder.sql", dir + "/out", 2 << 20, nullptr);
    auto err = s->Split();
    ASSERT_TRUE(err);
    EXPECT_EQ(err->Message(), dir + "/folder.sql is a directory; choose the dump file inside it");
    auto o = split(std::string("\x89PNG\r\n\x1a\n\0\0", 10), 2 << 20);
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
  EXPECT_EQ(o.splitter->PartFileCount(), 1);  // the failed file, the only one there
}

// A cancel reaches the worker at its next read of the dump, also inside one long statement.
TEST_F(SplitterTest, CancelReachesAStatementBeingRead) {
  const std::string path = dir + "/big.sql";
  writeFile(path, "INSERT INTO t VALUES ('" + std::string(8 << 20, 'x') + "');\n");
  std::atomic<bool> canceled{false};
  // Sets the cancel flag once the first block has been read, as a user's Cancel would.
  class cancelAfterFirstRead final : public runereader::ByteSource {
   public:
    cancelAfterFirstRead(dumpInput& in, std::atomic<bool>& flag) : in_(in), flag_(flag) {}
    runereader::ReadResult ReadSome(char* buf, std::size_t len) override {
      auto r = in_.ReadSome(buf, len);
      flag_ = true;
      return r;
    }

   private:
    dumpInput& in_;
    std::atomic<bool>& flag_;
  };
  auto in = dumpInput::open(path, &canceled);
  ASSERT_TRUE(in);
  cancelAfterFirstRead source(**in, canceled);
  scanner sc(source);
  parser p(sc);
  queryPart part;
  MaybeError err;
  for (int i = 0; i < 3 && !err; ++i) err = p.parseNext(part);  // the head, then the row
  ASSERT_TRUE(err);
  EXPECT_EQ(*err, ErrorCanceled);
  EXPECT_LT((*in)->bytesRead(), 1 << 20);
}

// Text that is not UTF-8 is named, with the way to convert it; what is not text is binary.
TEST(DumpTextCheck, NamesTheEncoding) {
  auto utf16le = [](std::string_view ascii) {
    std::string s;
    for (char c : ascii) s += std::string{c, '\0'};
    return s;
  };
  auto utf16be = [](std::string_view ascii) {
    std::string s;
    for (char c : ascii) s += std::string{'\0', c};
    return s;
  };
  const std::string sql = "-- MySQL dump\nSET NAMES utf8;\n";
  const struct {
    std::string start;
    std::string named;  // in the message; empty: accepted; "binary": ErrorIsBinaryFile
  } cases[] = {
      {sql, ""},
      {"\xef\xbb\xbf" + sql, ""},
      {"SELECT 1;\n\xff\xfe", ""},  // only the first line is checked
      {"\xff\xfe" + utf16le(sql), "UTF-16LE text, not UTF-8"},
      {"\xfe\xff" + utf16be(sql), "UTF-16BE text, not UTF-8"},
      {utf16le(sql), "UTF-16LE text, not UTF-8"},
      {utf16be(sql), "UTF-16BE text, not UTF-8"},
      {std::string("\xff\xfe\0\0", 4) + "S", "UTF-32LE text"},
      {"-- Dump f\xfcr M\xfcller\nSELECT 1;\n", "such as Latin-1 or Windows-1252"},
      {std::string("\x89PNG\r\n\x1a\n\0\0", 10), "binary"},
  };
  for (const auto& c : cases) {
    const MaybeError err = checkDumpText(c.start, true, "/d/x.sql");
    if (c.named.empty()) {
      EXPECT_FALSE(err) << c.start << ": " << err->Message();
    } else if (c.named == "binary") {
      EXPECT_EQ(err, ErrorIsBinaryFile) << c.start;
    } else {
      ASSERT_TRUE(err) << c.start;
      EXPECT_NE(err->Message().find(c.named), std::string::npos) << err->Message();
      EXPECT_NE(err->Message().find("iconv -f "), std::string::npos) << err->Message();
      EXPECT_NE(err->Message().find(" -t UTF-8 /d/x.sql"), std::string::npos) << err->Message();
    }
  }
}

// Compressed dumps are recognised by their first bytes and give the parts the plain dump gives;
// progress follows the compressed bytes. A stream cut short ends the run with an error that names
// the file, and the parts written before it are sound.
TEST_F(SplitterTest, CompressedDumps) {
  std::string dump = "SET NAMES utf8;\n";
  for (int i = 0; i < 2000; ++i) {
    dump += "INSERT INTO t VALUES (" + std::to_string(i) + ",'" +
            std::string(200, static_cast<char>('a' + i % 26)) + "'),(" + std::to_string(i) +
            ",'x');\n";
  }
  const auto plain = split(dump, 64 * 1024);
  ASSERT_FALSE(plain.doneErr);
  ASSERT_GT(plain.files.size(), 5u);
  std::filesystem::remove_all(dir + "/out");
  for (const std::string tool : {"gzip", "bzip2", "xz", "zstd -q"}) {
    // Named .sql, so that only the first bytes can tell.
    writeFile(dir + "/plain", dump);
    ASSERT_EQ(std::system((tool + " -c " + dir + "/plain > " + dir + "/packed.sql").c_str()), 0);
    std::int64_t lastCurrent = 0, lastTotal = 0;
    auto port = std::make_shared<testing::RecordingPort>();
    port->onProgress = [&] {
      lastCurrent = port->lastCurrent;
      lastTotal = port->lastTotal;
    };
    auto s = NewSplitter(dir + "/packed.sql", dir + "/out", 64 * 1024, port);
    ASSERT_FALSE(s->Split()) << tool;
    port->waitForDone();
    EXPECT_FALSE(port->doneErr) << tool << ": " << port->doneErr->Message();
    EXPECT_EQ(lastTotal,
              static_cast<std::int64_t>(std::filesystem::file_size(dir + "/packed.sql")));
    EXPECT_LE(lastCurrent, lastTotal) << tool;
    ASSERT_EQ(s->PartFileCount(), static_cast<std::int64_t>(plain.files.size())) << tool;
    for (std::int64_t i = 0; i < s->PartFileCount(); ++i) {
      EXPECT_EQ(readFile(s->getFileName(i)), plain.files[static_cast<std::size_t>(i)]) << tool;
    }
    std::filesystem::remove_all(dir + "/out");
  }

  // Cut short: the error names the file; every part on disk ends its statement.
  ASSERT_EQ(std::system(("gzip -c " + dir + "/plain > " + dir + "/packed.sql").c_str()), 0);
  const std::string gz = readFile(dir + "/packed.sql");
  writeFile(dir + "/cut.sql.gz", gz.substr(0, gz.size() * 2 / 3));
  auto port = std::make_shared<testing::RecordingPort>();
  auto s = NewSplitter(dir + "/cut.sql.gz", dir + "/out", 64 * 1024, port);
  ASSERT_FALSE(s->Split());
  port->waitForDone();
  ASSERT_TRUE(port->doneErr);
  EXPECT_EQ(port->doneErr->Message(),
            "read " + dir +
                "/cut.sql.gz: the gzip stream is damaged or cut short: truncated gzip "
                "input");
  ASSERT_GT(s->PartFileCount(), 0);
  for (std::int64_t i = 0; i < s->PartFileCount(); ++i) {
    const std::string part = readFile(s->getFileName(i));
    EXPECT_EQ(part[part.find_last_not_of('\n')], ';') << i;
    EXPECT_TRUE(part.starts_with("SET NAMES utf8;\n")) << i;
  }
}

// A target holds one run: part files of an earlier run of the same name go before the first part
// is written, nothing else is touched, and all parts end up with as many digits as the last.
TEST_F(SplitterTest, ATargetHoldsOneRun) {
  std::filesystem::create_directories(dir + "/out");
  const V earlier = {"dump_0.sql", "dump_8.sql", "dump_00.sql", "dump_0123.sql", "dump_3.sql.gz"};
  const V kept = {"dump_notes.sql", "dump_1.sql.bak", "other_1.sql", "dump_.sql",
                  "dump_1.sql.xz",  "dump_12.SQL",    "README.md"};
  for (const auto& f : earlier) writeFile(dir + "/out/" + f, "old");
  for (const auto& f : kept) writeFile(dir + "/out/" + f, "mine");
  std::filesystem::create_symlink(dir + "/elsewhere", dir + "/out/dump_999.sql");

  // Compressed, the dump looks 1 part long: the numbers get their second digit at the end.
  std::string dump;
  for (int i = 0; i < 300; ++i) dump += "SELECT '" + std::string(100, 'x') + "';\n";
  writeFile(dir + "/plain", dump);
  ASSERT_EQ(std::system(("gzip -c " + dir + "/plain > " + dir + "/dump.sql").c_str()), 0);
  auto port = std::make_shared<testing::RecordingPort>();
  auto s = NewSplitter(dir + "/dump.sql", dir + "/out", 2000, port);
  ASSERT_FALSE(s->Split());
  port->waitForDone();
  ASSERT_FALSE(port->doneErr) << port->doneErr->Message();
  EXPECT_EQ(s->RemovedEarlierParts(), 5);
  const std::int64_t n = s->PartFileCount();
  ASSERT_GT(n, 10);
  ASSERT_LT(n, 100);
  V files;
  for (const auto& e : std::filesystem::directory_iterator(dir + "/out")) {
    files.push_back(e.path().filename().string());
  }
  std::sort(files.begin(), files.end());
  V want = kept;
  want.push_back("dump_999.sql");  // a link is not a part file
  for (std::int64_t i = 0; i < n; ++i) {
    want.push_back((i < 10 ? "dump_0" : "dump_") + std::to_string(i) + ".sql");
  }
  std::sort(want.begin(), want.end());
  EXPECT_EQ(files, want);
  EXPECT_EQ(s->getFileName(3), dir + "/out/dump_03.sql");
  for (const auto& f : kept) EXPECT_EQ(readFile(dir + "/out/" + f), "mine") << f;
}

// One run at a time per target: a second run is refused while the first holds the directory.
TEST_F(SplitterTest, OneRunAtATimePerTarget) {
  std::filesystem::create_directories(dir + "/out");
  auto held = targetLock::acquire(dir + "/out");
  ASSERT_TRUE(held);
  auto o = split("SELECT 1;", 2 << 20);
  ASSERT_TRUE(o.splitErr);
  EXPECT_EQ(o.splitErr->Message(), "another split is writing into " + dir +
                                       "/out right now: wait until it has ended, or choose "
                                       "another target directory");
  EXPECT_FALSE(std::filesystem::exists(dir + "/out/dump_0.sql"));
  held->reset();
  o = split("SELECT 1;", 2 << 20);
  EXPECT_FALSE(o.splitErr);
  EXPECT_EQ(o.files, V{"SELECT 1;"});
  EXPECT_FALSE(std::filesystem::exists(dir + "/out/" + targetLock::fileName));  // released
}

// The readme tells the truth: the maximum as given, the parts, the oversized ones, the import.
// It replaces a readme of an earlier split, never a README.md of the user's.
// A PostgreSQL dump would be cut inside its COPY data: it is refused before anything is made.
TEST_F(SplitterTest, APostgreSQLDumpIsRefusedWithNothingCreated) {
  auto o = split(
      "--\n-- PostgreSQL database dump\n--\n\nSET statement_timeout = 0;\n"
      "COPY public.t (a, b) FROM stdin;\n1\tx;y\n\\.\n",
      2 << 20);
  ASSERT_TRUE(o.splitErr);
  EXPECT_EQ(*o.splitErr, ErrorPostgreSQLDump);
  EXPECT_FALSE(std::filesystem::exists(dir + "/out"));
}

// A run into a folder that an earlier run of the same name used takes its readme away with its
// parts: a run stopped before its own readme must not leave one that tells of a whole set.
TEST_F(SplitterTest, AnEarlierRunsReadmeGoesWithItsParts) {
  auto first = split("SELECT 1;\n", 2 << 20);
  ASSERT_FALSE(first.doneErr);
  auto readme = first.splitter->CreateReadme("2 MB", "1.1.0");
  ASSERT_TRUE(readme);
  EXPECT_TRUE(std::filesystem::exists(*readme));
  writeFile(dir + "/out/other_README.md", "Split Dump Readme\nof other_0.sql\n");
  auto second = split("SELECT 2;\n", 2 << 20, "dump.sql",
                      [](testing::RecordingPort&, Splitter& s) { s.CancelSplitting(); });
  EXPECT_FALSE(std::filesystem::exists(*readme));
  EXPECT_TRUE(std::filesystem::exists(dir + "/out/other_README.md"));
}

TEST_F(SplitterTest, Readme) {
  std::string dump = "SELECT '" + std::string(3000, 'x') + "';\n";
  for (int i = 0; i < 40; ++i) dump += "SELECT " + std::to_string(i) + ";\n";
  auto o = split(dump, 2000, "shop.sql");
  ASSERT_FALSE(o.doneErr);
  ASSERT_EQ(o.files.size(), 2u);
  writeFile(dir + "/out/README.md",
            "Splitted Dump Readme\n====\nan old readme" + std::string(999, '!'));
  const Result<std::string> path = o.splitter->CreateReadme("2000 bytes", "1.1.0");
  ASSERT_TRUE(path) << path.error().Message();
  EXPECT_EQ(*path, dir + "/out/README.md");
  EXPECT_EQ(readFile(*path),
            "Split Dump Readme\n=================\n\nThese part files were split from " + dir +
                "/shop.sql by Halvorix 1.1.0. Each part was to stay within a maximum size of 2000 "
                "bytes.\n\nThe set holds 2 part files, from shop_0.sql to shop_1.sql.\n\nThese "
                "parts are larger than the maximum, because a single statement or row, with what "
                "must precede it, does not fit in it (or an ON DUPLICATE KEY UPDATE clause is "
                "longer than the room kept for it):\n\n- shop_0.sql (3011 bytes)\n\n## "
                "Importing\n\nRun the part files one after another, in numerical order, each in "
                "its own session: every file begins with the settings and the database its "
                "statements need. All numbers have the same count of digits, so the names sort in "
                "that order.\n\nWith the mariadb client, in this directory (leave out "
                "YOUR_DATABASE when the dump selects its database itself):\n\n    for f in "
                "shop_*.sql; do mariadb YOUR_DATABASE < \"$f\" || break; done\n\nVisit [the "
                "homepage](https://halvorix.app) for more information.\n");

  // A user's README.md stays. The size is the caller's text; one with a unit also gets the bytes.
  writeFile(dir + "/out/README.md", "# My project\n");
  const Result<std::string> beside = o.splitter->CreateReadme("1.95 KB", "1.1.0");
  ASSERT_TRUE(beside);
  EXPECT_EQ(*beside, dir + "/out/shop_README.md");
  EXPECT_EQ(readFile(dir + "/out/README.md"), "# My project\n");
  EXPECT_NE(readFile(*beside).find("a maximum size of 1.95 KB (2000 bytes)."), std::string::npos);

  std::filesystem::remove_all(dir + "/out");
  EXPECT_FALSE(o.splitter->CreateReadme("2000 bytes", "1.1.0"));
}

}  // namespace
}  // namespace halvorix::core
