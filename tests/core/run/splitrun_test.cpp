#include "core/run/splitrun.h"
#include "errors/commonerrors.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/input/dumpinput.h"
#include "core/input/dumptextcheck.h"
#include "core/output/partfile.h"
#include "core/output/targetlock.h"
#include "core/sql/dialect.h"
#include "core/sql/parser.h"
#include "tests/core/input/stallingproducer.h"
#include "tests/core/run/splitfixture.h"

#include "tests/core/rooms.h"

namespace halvorix::test {
namespace {

using testing::readFile;
using testing::writeFile;
using V = std::vector<std::string>;

class SplitRunTest : public testing::SplitFixture {
 protected:
  // Makes the writes to `part` fail as on a full disk, for the run this prepares.
  static std::function<void(testing::RecordingReports&, SplitRun&)> fullDiskAt(std::string part) {
    return [part](testing::RecordingReports&, SplitRun&) {
      PartFile::failWritesTo(std::filesystem::path(part).filename().string());
    };
  }

  void TearDown() override {
    PartFile::failWritesTo({});
    testing::SplitFixture::TearDown();
  }

  // The names in the target, sorted.
  V namesInTarget() const {
    V names;
    for (const auto& e : std::filesystem::directory_iterator(dir + "/out")) {
      names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(SplitRunTest, Naming) {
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
  for (const auto& [path, want] : pure) EXPECT_EQ(partNameOf(path), want) << path;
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

  PartFileNames names("/data/out", partNameOf("/data/shop.sql"));
  names.setPadding(2);
  EXPECT_EQ(names.fileName(0), "/data/out/shop_00.sql");
  EXPECT_EQ(names.fileName(12), "/data/out/shop_12.sql");
  EXPECT_EQ(names.fileName(100), "/data/out/shop_100.sql");

  // Padding from the estimated number of parts: 25 MiB at 10 MiB is 3 parts, at 1 MiB 25.
  const std::string big(25 << 20, ' ');
  for (const auto& [max, name] : {std::pair{10u << 20, "shop_0.sql"}, {1u << 20, "shop_00.sql"}}) {
    auto o = split(big + "SELECT 1;", max, "shop.sql");
    ASSERT_FALSE(o.splitErr);
    EXPECT_TRUE(std::filesystem::exists(dir + "/out/" + name)) << name;
    std::filesystem::remove_all(dir + "/out");
  }
}

// A dump without statements gives no part file at all (an empty file 0 would look like a part),
// and no folder either; a folder that was there stays.
TEST_F(SplitRunTest, EmptyAndSingleStatementDumps) {
  for (const std::string dump : {"", "  \n-- only a comment\n"}) {
    auto o = split(dump, 2 << 20, "empty.sql");
    ASSERT_FALSE(o.splitErr);
    EXPECT_FALSE(o.doneErr);
    EXPECT_EQ(o.progressCount, 0);
    EXPECT_EQ(o.files, V{});
    EXPECT_EQ(o.run->summary().partCount, 0);
    EXPECT_FALSE(std::filesystem::exists(dir + "/out")) << dump;
  }
  auto nested = testing::makeRun(dir + "/empty.sql", dir + "/a/b/out", 2 << 20);
  std::filesystem::create_directories(dir + "/a");
  ASSERT_FALSE(nested->start());
  while (std::filesystem::exists(dir + "/a/b")) std::this_thread::yield();
  EXPECT_TRUE(std::filesystem::is_empty(dir + "/a"));
  auto o = split("SELECT 1;", 2 << 20);
  EXPECT_EQ(o.files, V{"SELECT 1;"});
  EXPECT_EQ(o.progressCount, 1);
}

// Each failure carries the code that the window acts on (the field it puts the focus on).
TEST_F(SplitRunTest, SplitFailures) {
  // Missing dump.
  {
    auto s = testing::makeRun(dir + "/missing.sql", dir + "/out", 2 << 20);
    auto err = s->start();
    ASSERT_TRUE(err);
    EXPECT_NE(err->message().find(dir + "/missing.sql"), std::string::npos) << err->message();
    EXPECT_EQ(err->code(), Errc::DumpMissing);
    EXPECT_FALSE(std::filesystem::exists(dir + "/out"));
  }
  // A directory, or a binary start: nothing is created. A first line over 64 KiB is not checked.
  {
    std::filesystem::create_directories(dir + "/folder.sql");
    auto s = testing::makeRun(dir + "/folder.sql", dir + "/out", 2 << 20);
    auto err = s->start();
    ASSERT_TRUE(err);
    EXPECT_EQ(err->message(),
              dir + "/folder.sql is a folder, not a file: choose the dump inside it");
    EXPECT_EQ(err->code(), Errc::DumpNotFile);
    auto o = split(std::string("\x89PNG\r\n\x1a\n\0\0", 10), 2 << 20);
    ASSERT_TRUE(o.splitErr);
    EXPECT_EQ(*o.splitErr, binaryInputError);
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
    EXPECT_EQ(o.splitErr->message(), "the maximum part size must be at least 1001 bytes");
    EXPECT_FALSE(std::filesystem::exists(dir + "/out"));
    o = split("SELECT 1;", 0);
    EXPECT_TRUE(o.splitErr);
  }
  // The target is a file, or lies where nothing can be created.
  {
    writeFile(dir + "/out", "a file");
    auto o = split("SELECT 1;", 2 << 20);
    ASSERT_TRUE(o.splitErr);
    EXPECT_EQ(o.splitErr->message(),
              dir + "/out is a file, not a folder: choose another target folder");
    EXPECT_EQ(o.splitErr->code(), Errc::TargetNotFolder);
    EXPECT_EQ(o.run->earlierPartsToRemove().error(), *o.splitErr);
    std::filesystem::remove(dir + "/out");
    auto s = testing::makeRun(dir + "/dump.sql", "/proc/halvorix/out", 2 << 20);
    const MaybeError err = s->start();
    ASSERT_TRUE(err);
    EXPECT_EQ(err->message(),
              "can't make the folder /proc/halvorix (no such file or directory): choose another "
              "target folder");
    // A file on the way to the target.
    writeFile(dir + "/file", "a file");
    auto through = testing::makeRun(dir + "/dump.sql", dir + "/file/out", 2 << 20);
    const MaybeError throughErr = through->start();
    ASSERT_TRUE(throughErr);
    EXPECT_EQ(throughErr->code(), Errc::TargetNotFolder) << throughErr->message();
  }
}

// New folders and files get the user's umask; an earlier run's part is written over whole.
TEST_F(SplitRunTest, TargetDirectoryAndFileModes) {
  const mode_t old = ::umask(022);
  std::filesystem::create_directories(dir + "/out");
  writeFile(dir + "/out/keep.txt", "mine");
  auto o = split("SELECT 'old content that is longer';", 2 << 20);
  o = split("SELECT 1;", 2 << 20);
  EXPECT_EQ(o.files, V{"SELECT 1;"});
  EXPECT_EQ(readFile(dir + "/out/keep.txt"), "mine");
  std::filesystem::remove_all(dir + "/out");

  writeFile(dir + "/dump.sql", "SELECT 1;");
  auto s = testing::makeRun(dir + "/dump.sql", dir + "/a/b/out", 2 << 20);
  auto* port = s.reports.get();

  ASSERT_FALSE(s->start());
  port->waitForDone();
  struct stat st {};
  ASSERT_EQ(::stat((dir + "/a/b/out").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  ASSERT_EQ(::stat((dir + "/a").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  o = split("SELECT 1;", 2 << 20);
  ASSERT_EQ(::stat((dir + "/out/dump_0.sql").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  ::umask(old);
}

TEST_F(SplitRunTest, CancelWritesTheStagedPartAndReportsOnce) {
  auto o = split(
      "SELECT 1;\nSELECT 2;\nSELECT 3;\n", 2 << 20, "dump.sql",
      [](testing::RecordingReports& port, SplitRun& s) { port.onProgress = [&s] { s.cancel(); }; });
  ASSERT_FALSE(o.splitErr);
  EXPECT_EQ(o.doneCount, 1);
  ASSERT_TRUE(o.doneErr);
  EXPECT_EQ(o.doneErr->message(), "canceled");
  EXPECT_EQ(o.files, V{"SELECT 1;\n"});
}

TEST_F(SplitRunTest, CancelBeforeTheWorkerStartsIsKept) {
  auto o = split("SELECT 1;\nSELECT 2;\nSELECT 3;\n", 2 << 20, "dump.sql",
                 [](testing::RecordingReports&, SplitRun& s) { s.cancel(); });
  ASSERT_FALSE(o.splitErr);
  ASSERT_TRUE(o.doneErr);
  EXPECT_EQ(*o.doneErr, canceledError);
  EXPECT_EQ(o.files, V{});  // the worker stops at its first read
}

TEST_F(SplitRunTest, ErrorsEndTheRun) {
  // An unterminated quote: the staged part is written, the broken statement is not.
  auto o = split("SELECT 1;\nSELECT 2;\nSELECT 'x;\n", 2 << 20);
  ASSERT_TRUE(o.doneErr);
  EXPECT_EQ(o.doneErr->message(), "missing closing ' quote");
  EXPECT_EQ(o.files, V{"SELECT 1;\nSELECT 2;\n"});
  std::filesystem::remove_all(dir + "/out");

  // A full disk is never taken for success.
  o = split("SELECT 1;\nSELECT 2;\n", 2 << 20, "dump.sql", fullDiskAt(dir + "/out/dump_0.sql"));
  ASSERT_FALSE(o.splitErr);
  ASSERT_TRUE(o.doneErr);
  EXPECT_NE(o.doneErr->message().find("(no space left on device)"), std::string::npos)
      << o.doneErr->message();
}

// A cut download or a file that shrinks while it is read is never taken for a whole dump: the run
// fails and says so, and the files written before stay sound.
TEST_F(SplitRunTest, TruncatedDumpsAreErrors) {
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
    EXPECT_EQ(o.doneErr ? o.doneErr->message() : "", c.err) << c.dump;
    EXPECT_EQ(o.files, c.files) << c.dump;
    std::filesystem::remove_all(dir + "/out");
  }

  std::string dump;
  for (int i = 0; i < 20000; ++i) dump += "SELECT " + std::to_string(i) + ";\n";
  const std::string path = dir + "/dump.sql";
  auto o = split(dump, 2 << 20, "dump.sql", [&](testing::RecordingReports& port, SplitRun&) {
    port.onProgress = [&, grown = false]() mutable {
      if (!grown) writeFile(path, dump + "SELECT 'more';\n");
      grown = true;
    };
  });
  ASSERT_TRUE(o.doneErr);
  EXPECT_NE(o.doneErr->message().find("the dump changed while it was read"), std::string::npos)
      << o.doneErr->message();
}

// A full disk ends the run at once: no further part file appears after the failure, also one the
// other writer had begun meanwhile, and the failed file's error is the one told.
TEST_F(SplitRunTest, NothingIsWrittenAfterAFailedWrite) {
  std::string dump;
  for (int i = 0; i < 3000; ++i) dump += "SELECT " + std::to_string(i) + ";\n";
  auto o = split(dump, 1001 + 100, "dump.sql", fullDiskAt(dir + "/out/dump_00.sql"));
  ASSERT_TRUE(o.doneErr);
  EXPECT_NE(o.doneErr->message().find("(no space left on device)"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir + "/out/dump_01.sql"));
  EXPECT_EQ(o.run->summary().partCount, 0);  // the failed file went

  // Files 0 and 2 go through one writer, 1 and 3 through the other.
  for (int failed : {1, 2, 3}) {
    std::filesystem::remove_all(dir + "/out");
    const std::string name = "dump_0" + std::to_string(failed) + ".sql";
    o = split(dump, 1001 + 100, "dump.sql", fullDiskAt(dir + "/out/" + name));
    ASSERT_TRUE(o.doneErr) << failed;
    EXPECT_NE(o.doneErr->message().find(name + " (no space left on device)"), std::string::npos)
        << o.doneErr->message();
    // The whole parts before the failed one, the manifest and the mark of the incomplete set: the
    // failed one went.
    EXPECT_EQ(namesInTarget().size(), static_cast<std::size_t>(failed + 2)) << failed;
    EXPECT_TRUE(std::filesystem::exists(dir + "/out/dump_INCOMPLETE.txt")) << failed;
    EXPECT_FALSE(
        std::filesystem::exists(dir + "/out/dump_0" + std::to_string(failed + 1) + ".sql"));
    EXPECT_EQ(o.run->summary().partCount, failed);
  }
}

// What a run that failed after it began leaves is told as it is: the count is of the parts on
// disk, each whole; a failure once every part was whole leaves the set complete.
TEST_F(SplitRunTest, AFailedRunCountsThePartsItLeft) {
  std::string dump;
  for (int i = 0; i < 600; ++i) dump += "SELECT " + std::to_string(i) + ";\n";
  const struct {
    const char* what;
    std::string madeMidRun;  // a folder, in the target, at the first report of progress
    std::int64_t parts;      // -1: all of them
    bool complete;
  } cases[] = {
      // Its creation fails: nothing the run made is there to remove.
      {"a folder under a part's name", "dump_3.sql", 3, false},
      {"a folder where the manifest is written", ".halvorix-split-dump.parts", -1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(dir + "/out");
    const std::string made = dir + "/out/" + c.madeMidRun;
    auto o = split(dump, 1001 + 100, "dump.sql", [&](testing::RecordingReports& port, SplitRun&) {
      port.onProgress = [&] {
        // In place of what is there: the run's manifest is there from its beginning.
        if (!std::filesystem::is_directory(made)) {
          std::filesystem::remove(made);
          std::filesystem::create_directory(made);
        }
      };
    });
    ASSERT_TRUE(o.doneErr);
    const output::RunSummary& summary = o.run->summary();
    if (c.parts >= 0) {
      EXPECT_EQ(summary.partCount, c.parts) << o.doneErr->message();
    }
    EXPECT_EQ(summary.complete, c.complete);
    EXPECT_EQ(summary.firstRemovedPart, "");
    EXPECT_EQ(static_cast<std::int64_t>(o.files.size()), summary.partCount);
    std::string joined;
    for (const std::string& f : o.files) joined += f;
    EXPECT_TRUE(dump.starts_with(joined));
    EXPECT_EQ(c.complete, joined == dump);
  }
}

// A statement too long to hold in memory goes to disk in the target folder, not in $TMPDIR.
TEST_F(SplitRunTest, AStatementTooLongToHoldGoesToDiskInTheTarget) {
  const char* const tmpdir = std::getenv("TMPDIR");
  const std::string was = tmpdir != nullptr ? tmpdir : "";
  ::setenv("TMPDIR", (dir + "/missing").c_str(), 1);
  const std::string row = "(1,'" + std::string(6 << 20, 'x') + "')";
  auto o = split("INSERT INTO t VALUES " + row + ",(2,'y');\n", 2 << 20);
  if (tmpdir != nullptr) {
    ::setenv("TMPDIR", was.c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
  EXPECT_FALSE(o.doneErr) << o.doneErr->message();
  ASSERT_EQ(o.files.size(), 2u);
  EXPECT_TRUE(o.files[0] == "INSERT INTO t VALUES " + row + ";");
}

// A cancel reaches the worker at its next read of the dump, also inside one long statement.
TEST_F(SplitRunTest, CancelReachesAStatementBeingRead) {
  const std::string path = dir + "/big.sql";
  writeFile(path, "INSERT INTO t VALUES ('" + std::string(8 << 20, 'x') + "');\n");
  CancelFlag canceled;
  // Sets the cancel flag once the first block has been read, as a user's Cancel would.
  class CancelAfterFirstRead final : public input::ByteSource {
   public:
    CancelAfterFirstRead(DumpInput& in, CancelFlag& flag) : in_(in), flag_(flag) {}
    input::ReadResult readSome(char* buf, std::size_t len) override {
      auto r = in_.readSome(buf, len);
      flag_.request();
      return r;
    }

   private:
    DumpInput& in_;
    CancelFlag& flag_;
  };
  auto in = DumpInput::open(path, &canceled);
  ASSERT_TRUE(in);
  CancelAfterFirstRead source(**in, canceled);
  Scanner sc(source);
  Parser p(sc, Dialect::MySQL);
  QueryPart part;
  MaybeError err;
  for (int i = 0; i < 3 && !err; ++i) err = p.parseNext(part);  // the head, then the row
  ASSERT_TRUE(err);
  EXPECT_EQ(*err, canceledError);
  EXPECT_LT((*in)->bytesRead(), 1 << 20);
}

// A cancel ends a run whose input stalls at once, also where the reading waits: in Split, for the
// first block, in the worker, and in the decompressor's reads. The run ends canceled even when the
// producer dies at the same moment and leaves a statement cut short, and every part on disk holds
// whole statements of the dump.
TEST_F(SplitRunTest, ACancelEndsAStalledPipeAtOnce) {
  std::string statements;
  for (int i = 0; statements.size() < (600 << 10); ++i) {
    statements += "INSERT INTO t VALUES (" + std::to_string(i * 7919 % 100003) + ",'" +
                  std::to_string(i * 104729) + "');\n";
  }
  const std::string cut = "INSERT INTO t VALUES (1,'a string the stall cuts";
  writeFile(dir + "/plain", statements + cut);
  ASSERT_EQ(std::system(("gzip -c " + dir + "/plain > " + dir + "/packed").c_str()), 0);
  const std::string gz = readFile(dir + "/packed");
  const struct {
    const char* what;
    std::string start;  // what the producer writes before it stalls
    bool inSplit;       // Split itself waits: the first block is not all there
    bool producerDies;  // the producer's end comes right after the cancel
    bool compressed;
  } cases[] = {
      {"first block", "SELECT 1;\n" + cut, true, false, false},
      {"first block, producer dies", "SELECT 1;\n" + cut, true, true, false},
      {"worker", statements + cut, false, false, false},
      {"worker, producer dies", statements + cut, false, true, false},
      {"gzip, first block", gz.substr(0, 100), true, false, true},
      {"gzip, worker", gz.substr(0, gz.size() * 2 / 3), false, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(dir + "/out");
    testing::StallingProducer producer(c.start);
    auto s = testing::makeRun(producer.path(), dir + "/out", 64 * 1024);
    auto* port = s.reports.get();

    std::chrono::steady_clock::time_point canceledAt;
    auto cancel = [&] {
      if (!c.inSplit) producer.waitUntilWritten();
      std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the reader now waits
      canceledAt = std::chrono::steady_clock::now();
      s->cancel();
      if (c.producerDies) producer.end();
    };
    std::thread canceler;
    if (c.inSplit) canceler = std::thread(cancel);
    MaybeError err = s->start();
    if (c.inSplit) {
      canceler.join();
    } else {
      ASSERT_FALSE(err) << err->message();
      cancel();
      port->waitForDone();
      err = port->doneErr;
      EXPECT_EQ(port->doneCount, 1);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - canceledAt, std::chrono::seconds(1));
    ASSERT_TRUE(err);
    EXPECT_EQ(*err, canceledError) << err->message();
    if (c.inSplit) continue;
    // Whole statements, in order, from the dump's start.
    std::string parts;
    for (std::int64_t i = 0; i < s->summary().partCount; ++i) {
      const std::string part = readFile(s->partPath(i));
      EXPECT_EQ(part[part.find_last_not_of('\n')], ';') << i;
      parts += part;
    }
    EXPECT_GT(s->summary().partCount, c.compressed ? 0 : 5);
    EXPECT_TRUE(statements.starts_with(parts));
  }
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
    std::string named;  // in the message; empty: accepted; "binary": binaryInputError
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
      EXPECT_FALSE(err) << c.start << ": " << err->message();
    } else if (c.named == "binary") {
      EXPECT_EQ(err, binaryInputError) << c.start;
    } else {
      ASSERT_TRUE(err) << c.start;
      EXPECT_NE(err->message().find(c.named), std::string::npos) << err->message();
      EXPECT_NE(err->message().find("iconv -f "), std::string::npos) << err->message();
      EXPECT_NE(err->message().find(" -t UTF-8 /d/x.sql"), std::string::npos) << err->message();
    }
  }
}

// Compressed dumps are recognised by their first bytes and give the parts the plain dump gives;
// progress follows the compressed bytes. A stream cut short ends the run with an error that names
// the file, and the parts written before it are sound.
TEST_F(SplitRunTest, CompressedDumps) {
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
    auto s = testing::makeRun(dir + "/packed.sql", dir + "/out", 64 * 1024);
    auto* port = s.reports.get();
    port->onProgress = [&] {
      lastCurrent = port->lastCurrent;
      lastTotal = port->lastTotal;
    };

    ASSERT_FALSE(s->start()) << tool;
    port->waitForDone();
    EXPECT_FALSE(port->doneErr) << tool << ": " << port->doneErr->message();
    EXPECT_EQ(lastTotal,
              static_cast<std::int64_t>(std::filesystem::file_size(dir + "/packed.sql")));
    EXPECT_LE(lastCurrent, lastTotal) << tool;
    ASSERT_EQ(s->summary().partCount, static_cast<std::int64_t>(plain.files.size())) << tool;
    for (std::int64_t i = 0; i < s->summary().partCount; ++i) {
      EXPECT_EQ(readFile(s->partPath(i)), plain.files[static_cast<std::size_t>(i)]) << tool;
    }
    std::filesystem::remove_all(dir + "/out");
  }

  // Cut short: the error names the file; every part on disk ends its statement.
  ASSERT_EQ(std::system(("gzip -c " + dir + "/plain > " + dir + "/packed.sql").c_str()), 0);
  const std::string gz = readFile(dir + "/packed.sql");
  writeFile(dir + "/cut.sql.gz", gz.substr(0, gz.size() * 2 / 3));
  auto s = testing::makeRun(dir + "/cut.sql.gz", dir + "/out", 64 * 1024);
  auto* port = s.reports.get();

  ASSERT_FALSE(s->start());
  port->waitForDone();
  ASSERT_TRUE(port->doneErr);
  EXPECT_EQ(port->doneErr->message(),
            "the gzip stream of " + dir +
                "/cut.sql.gz is damaged or cut short (truncated gzip input): fetch or make the "
                "dump again to split all of it");
  ASSERT_GT(s->summary().partCount, 0);
  for (std::int64_t i = 0; i < s->summary().partCount; ++i) {
    const std::string part = readFile(s->partPath(i));
    EXPECT_EQ(part[part.find_last_not_of('\n')], ';') << i;
    EXPECT_TRUE(part.starts_with("SET NAMES utf8;\n")) << i;
  }
}

// A target holds one run: part files of an earlier run of the same name go before the first part
// is written, nothing else is touched, and all parts end up with as many digits as the last.
TEST_F(SplitRunTest, ATargetHoldsOneRun) {
  std::string dump;
  for (int i = 0; i < 300; ++i) dump += "SELECT '" + std::string(100, 'x') + "';\n";
  const auto earlier = split(dump, 1500);
  ASSERT_FALSE(earlier.doneErr);
  ASSERT_GT(earlier.files.size(), 10u);
  const V kept = {"dump_notes.sql", "dump_1.sql.bak", "other_1.sql", "dump_.sql",
                  "dump_1.sql.xz",  "dump_12.SQL",    "README.md"};
  for (const auto& f : kept) writeFile(dir + "/out/" + f, "mine");

  // Compressed, the dump looks 1 part long: the numbers get their second digit at the end.
  writeFile(dir + "/plain", dump);
  ASSERT_EQ(std::system(("gzip -c " + dir + "/plain > " + dir + "/dump.sql").c_str()), 0);
  auto s = testing::makeRun(dir + "/dump.sql", dir + "/out", 2000);
  auto* port = s.reports.get();

  EXPECT_EQ(*s->earlierPartsToRemove(), static_cast<std::int64_t>(earlier.files.size()));
  ASSERT_FALSE(s->start());
  port->waitForDone();
  ASSERT_FALSE(port->doneErr) << port->doneErr->message();
  EXPECT_EQ(s->summary().removedEarlierParts, static_cast<std::int64_t>(earlier.files.size()));
  const std::int64_t n = s->summary().partCount;
  ASSERT_GT(n, 10);
  ASSERT_LT(n, 100);
  V want = kept;
  want.push_back(".halvorix-split-dump.parts");
  for (std::int64_t i = 0; i < n; ++i) {
    want.push_back((i < 10 ? "dump_0" : "dump_") + std::to_string(i) + ".sql");
  }
  std::sort(want.begin(), want.end());
  EXPECT_EQ(namesInTarget(), want);
  EXPECT_EQ(s->partPath(3), dir + "/out/dump_03.sql");
  for (const auto& f : kept) EXPECT_EQ(readFile(dir + "/out/" + f), "mine") << f;
}

// A file named like a part that no split wrote (a backup, a hand-cut part, a link), or one that
// changed since a split wrote it, is never removed or written over: the run is refused before it
// writes anything, and the check before a run says so by kind.
TEST_F(SplitRunTest, FilesNoSplitWroteAreNeverTouched) {
  const std::string out = dir + "/out";
  const struct {
    const char* name;
    bool earlierRun;  // a split of shop.sql wrote 3 parts there first
    std::function<void()> make;
    std::string message;
  } cases[] = {
      {"the user's own", false,
       [&] {
         writeFile(out + "/shop_0.sql", "-- my backup\n");
         writeFile(out + "/shop_99.sql", "-- cut by hand\n");
       },
       out + "/shop_0.sql and 1 more file named like parts were not written by a split: choose "
             "another folder, or move them away"},
      {"one among a split's", true, [&] { writeFile(out + "/shop_7.sql.gz", "mine"); },
       out + "/shop_7.sql.gz was not written by a split: choose another folder, or move it away"},
      {"changed since", true,
       [&] { std::ofstream(out + "/shop_1.sql", std::ios::app) << "-- my note\n"; },
       out + "/shop_1.sql was changed after a split wrote it: choose another folder, or move it "
             "away"},
      {"a link", false,
       [&] { std::filesystem::create_symlink(dir + "/elsewhere.sql", out + "/shop_2.sql"); },
       out + "/shop_2.sql was not written by a split: choose another folder, or move it away"},
  };
  const std::string dump = "SELECT '" + std::string(900, 'x') + "';\nSELECT 2;\nSELECT 3;\n";
  for (const auto& c : cases) {
    std::filesystem::create_directories(out);
    if (c.earlierRun) {
      ASSERT_EQ(split(dump, 1001, "shop.sql").files.size(), 3u) << c.name;
    }
    c.make();
    std::map<std::string, std::string> before;
    for (const std::string& name : namesInTarget()) {
      before[name] =
          std::filesystem::is_symlink(out + "/" + name) ? "link" : readFile(out + "/" + name);
    }
    auto o = split("SELECT 'new';\n", 2 << 20, "shop.sql");
    ASSERT_TRUE(o.splitErr) << c.name;
    EXPECT_EQ(o.splitErr->code(), Errc::NotWrittenBySplit) << c.name;
    EXPECT_EQ(o.splitErr->message(), c.message) << c.name;
    EXPECT_EQ(o.run->earlierPartsToRemove().error(), *o.splitErr) << c.name;
    std::map<std::string, std::string> after;
    for (const std::string& name : namesInTarget()) {
      after[name] =
          std::filesystem::is_symlink(out + "/" + name) ? "link" : readFile(out + "/" + name);
    }
    EXPECT_EQ(after, before) << c.name;
    std::filesystem::remove_all(out);
  }
}

// The manifest is written also when a run is stopped or fails, so that the next run removes those
// parts; a run that never ended (a crash) leaves its manifest saying it runs, and the files named
// like its parts that are newer than the manifest count as its own.
TEST_F(SplitRunTest, TheManifestSurvivesAStoppedRun) {
  std::string dump;
  for (int i = 0; i < 3000; ++i) dump += "SELECT " + std::to_string(i) + ";\n";
  auto stopped = split(dump, 1101, "dump.sql", [](testing::RecordingReports& port, SplitRun& s) {
    port.onProgress = [&port, &s] {
      if (port.progressCount == 500) s.cancel();
    };
  });
  ASSERT_EQ(stopped.doneErr, canceledError);
  const auto parts = static_cast<std::int64_t>(stopped.files.size());
  ASSERT_GT(parts, 1);
  const std::string manifest = readFile(dir + "/out/.halvorix-split-dump.parts");
  EXPECT_TRUE(manifest.starts_with("halvorix-split parts 1\nfinished\n")) << manifest;
  EXPECT_NE(manifest.find(" dump_00.sql\n"), std::string::npos) << manifest;

  auto next = split("SELECT 1;\n", 2 << 20);
  ASSERT_FALSE(next.splitErr) << next.splitErr->message();
  EXPECT_EQ(next.run->summary().removedEarlierParts, parts);
  EXPECT_EQ(namesInTarget(), (V{".halvorix-split-dump.parts", "dump_0.sql"}));

  // A crash: the manifest still says that a run writes. A file from before it is not the run's.
  std::filesystem::remove(dir + "/out/dump_0.sql");
  writeFile(dir + "/out/dump_5.sql", "-- older than the run");
  const timespec past[2] = {{1000000000, 0}, {1000000000, 0}};
  ::utimensat(AT_FDCWD, (dir + "/out/dump_5.sql").c_str(), past, 0);
  writeFile(dir + "/out/.halvorix-split-dump.parts", "halvorix-split parts 1\nrunning\n");
  writeFile(dir + "/out/dump_1.sql", "-- written by the run");
  auto afterCrash = testing::makeRun(dir + "/dump.sql", dir + "/out", 2 << 20);
  EXPECT_EQ(afterCrash->earlierPartsToRemove().error().code(), Errc::NotWrittenBySplit);
  std::filesystem::remove(dir + "/out/dump_5.sql");
  EXPECT_EQ(*afterCrash->earlierPartsToRemove(), 1);
}

// After Cancel the window offers to remove the stopped run's parts: they go with their manifest
// and the folder the run made; a file of the user's keeps the folder, and changes nothing else.
TEST_F(SplitRunTest, AStoppedRunsPartsCanBeRemoved) {
  std::string dump;
  for (int i = 0; i < 3000; ++i) dump += "SELECT " + std::to_string(i) + ";\n";
  auto stopAt500 = [](testing::RecordingReports& port, SplitRun& s) {
    port.onProgress = [&port, &s] {
      if (port.progressCount == 500) s.cancel();
    };
  };
  auto stopped = split(dump, 1101, "dump.sql", stopAt500);
  ASSERT_EQ(stopped.doneErr, canceledError);
  const auto parts = static_cast<std::int64_t>(stopped.files.size());
  ASSERT_GT(parts, 1);
  const auto removed = stopped.run->removeWrittenParts();
  ASSERT_TRUE(removed) << removed.error().message();
  EXPECT_EQ(*removed, parts);
  EXPECT_FALSE(std::filesystem::exists(dir + "/out"));  // made by the run, now empty

  auto again = split(dump, 1101, "dump.sql", stopAt500);
  ASSERT_EQ(again.doneErr, canceledError);
  writeFile(dir + "/out/notes.txt", "mine");
  const auto removedAgain = again.run->removeWrittenParts();
  ASSERT_TRUE(removedAgain) << removedAgain.error().message();
  EXPECT_EQ(*removedAgain, static_cast<std::int64_t>(again.files.size()));
  EXPECT_EQ(namesInTarget(), (V{"notes.txt"}));
}

// One run at a time per target: a second run is refused while the first holds the directory.
TEST_F(SplitRunTest, OneRunAtATimePerTarget) {
  std::filesystem::create_directories(dir + "/out");
  auto held = TargetLock::acquire(dir + "/out");
  ASSERT_TRUE(held);
  auto o = split("SELECT 1;", 2 << 20);
  ASSERT_TRUE(o.splitErr);
  EXPECT_EQ(o.splitErr->message(), "another split is writing into " + dir +
                                       "/out right now: wait until it has ended, or choose "
                                       "another target folder");
  EXPECT_EQ(o.splitErr->code(), Errc::TargetBusy);
  EXPECT_FALSE(std::filesystem::exists(dir + "/out/dump_0.sql"));
  held->reset();
  o = split("SELECT 1;", 2 << 20);
  EXPECT_FALSE(o.splitErr);
  EXPECT_EQ(o.files, V{"SELECT 1;"});
  EXPECT_FALSE(std::filesystem::exists(dir + "/out/" + TargetLock::fileName));  // released
}

// The readme tells the truth: the maximum as given, the parts, the oversized ones, the import.
// It replaces a readme of an earlier split, never a README.md of the user's.
// A run into a folder that an earlier run of the same name used takes its readme away with its
// parts: a run stopped before its own readme must not leave one that tells of a whole set.
TEST_F(SplitRunTest, AnEarlierRunsReadmeGoesWithItsParts) {
  auto first = split("SELECT 1;\n", 2 << 20);
  ASSERT_FALSE(first.doneErr);
  auto readme = first.run->writeReadme("2 MB", "1.1.0");
  ASSERT_TRUE(readme);
  EXPECT_TRUE(std::filesystem::exists(*readme));
  writeFile(dir + "/out/other_README.md", "Split Dump Readme\nof other_0.sql\n");
  auto second = split("SELECT 2;\n", 2 << 20, "dump.sql",
                      [](testing::RecordingReports&, SplitRun& s) { s.cancel(); });
  EXPECT_FALSE(std::filesystem::exists(*readme));
  EXPECT_TRUE(std::filesystem::exists(dir + "/out/other_README.md"));
}

TEST_F(SplitRunTest, Readme) {
  std::string dump = "SELECT '" + std::string(3000, 'x') + "';\n";
  for (int i = 0; i < 40; ++i) dump += "SELECT " + std::to_string(i) + ";\n";
  auto o = split(dump, 2000, "shop.sql");
  ASSERT_FALSE(o.doneErr);
  ASSERT_EQ(o.files.size(), 2u);
  writeFile(dir + "/out/README.md",
            "Splitted Dump Readme\n====\nan old readme" + std::string(999, '!'));
  const Result<std::string> path = o.run->writeReadme("2000 bytes", "1.1.0");
  ASSERT_TRUE(path) << path.error().message();
  EXPECT_EQ(*path, dir + "/out/README.md");
  EXPECT_EQ(readFile(*path),
            "Split Dump Readme\n=================\n\nThese part files were split from " + dir +
                "/shop.sql by Halvorix 1.1.0. Each part was to stay within a maximum size of 2000 "
                "bytes. The dump was read as MySQL/MariaDB, as its beginning shows.\n\nThe set "
                "holds 2 part files, from shop_0.sql to shop_1.sql.\n\nThese "
                "parts are larger than the maximum:\n\n- shop_0.sql holds 3011 bytes, more than "
                "the maximum of 2000: a single statement or row, with the statements that must "
                "precede it in every part, is larger than that; this part compresses to 52 bytes, "
                "within the maximum: split with gzip compression to upload it\n\n## "
                "Importing\n\nRun the part files one after another, in numerical order, each in "
                "its own session: every file begins with the settings and the database its "
                "statements need. All numbers have the same count of digits, so the names sort in "
                "that order.\n\nWith the mariadb client, in this directory (leave out "
                "YOUR_DATABASE when the dump selects its database itself); the password is asked "
                "once for the whole set, and MYSQL_PWD holds it for this shell only (add -u USER "
                "to the client for another user):\n\n    read -rsp 'Password: ' MYSQL_PWD && "
                "export MYSQL_PWD && echo\n    for f in shop_*.sql; do mariadb YOUR_DATABASE < "
                "\"$f\" || break; done\n    unset MYSQL_PWD\n\n### "
                "phpMyAdmin\n\nUpload the part files one by one, in numerical order, on the "
                "Import tab: from the server's home page, with no database selected, when the dump "
                "selects its database itself (it holds USE statements), otherwise from the page of "
                "the database to import into. Untick \"Enable foreign key checks\" for every "
                "upload: phpMyAdmin runs a part of fewer than about 50 statements one statement at "
                "a time and switches the checks on again before each one, which undoes the part's "
                "own SET FOREIGN_KEY_CHECKS=0, so rows that come before the rows they refer to are "
                "refused (#1452).\n\n### Adminer\n\nUpload the part files one by one, in "
                "numerical order, with Import, from the same page as for phpMyAdmin (no database "
                "selected when the dump selects its own). Keep \"Stop on error\" ticked, so that a "
                "part that fails is not taken for done.\n\nBoth tools take gzip-compressed parts "
                "(.sql.gz) as they are and count their compressed size against the upload limit: "
                "when the limit is smaller than the plain parts, split with gzip compression.\n\n"
                "## If a part fails\n\nIf a part fails, fix what its error names and import "
                "that same part again, then go on with the next one; the parts before it stay "
                "imported. A multi-row INSERT cut between two parts is two statements now: the "
                "rows of the earlier part stay when a row of the later one fails, so run the "
                "failed part alone, not the earlier one again (its rows would be duplicates).\n\n"
                "Visit [the homepage](https://halvorix.app) for more information.\n");

  // A user's README.md stays. The size is the caller's text; one with a unit also gets the bytes.
  writeFile(dir + "/out/README.md", "# My project\n");
  const Result<std::string> beside = o.run->writeReadme("1.95 KB", "1.1.0");
  ASSERT_TRUE(beside);
  EXPECT_EQ(*beside, dir + "/out/shop_README.md");
  EXPECT_EQ(readFile(dir + "/out/README.md"), "# My project\n");
  EXPECT_NE(readFile(*beside).find("a maximum size of 1.95 KB (2000 bytes)."), std::string::npos);

  std::filesystem::remove_all(dir + "/out");
  EXPECT_FALSE(o.run->writeReadme("2000 bytes", "1.1.0"));
}

// The readme and the window's closing note name the client that imports the parts of the dump's
// dialect, and no other.
TEST_F(SplitRunTest, TheImportIsToldForTheDumpsDialect) {
  struct Case {
    std::string dump;
    std::string command;  // in the readme
    std::string hint;     // in the closing note
    std::string absent;   // in neither
  };
  const Case cases[] = {
      {"CREATE TABLE t (a INT);\nINSERT INTO t VALUES (1);\n",
       "for f in dump_*.sql; do mariadb YOUR_DATABASE < \"$f\" || break; done", "phpMyAdmin",
       "sqlite3"},
      {"PRAGMA foreign_keys=OFF;\nBEGIN TRANSACTION;\nCREATE TABLE t(a);\nINSERT INTO t "
       "VALUES(1);\nCOMMIT;\n",
       "for f in dump_*.sql; do sqlite3 -bail YOUR_DATABASE.db < \"$f\" || break; done",
       "Import the parts with sqlite3", "mariadb"},
      {"-- PostgreSQL database dump\nCREATE TABLE t (a int);\nINSERT INTO t VALUES (1);\n",
       "for f in dump_*.sql; do psql -X -v ON_ERROR_STOP=1 -d YOUR_DATABASE -f \"$f\"", "psql",
       "mariadb"},
  };
  for (const Case& c : cases) {
    auto o = split(c.dump, 2000);
    ASSERT_FALSE(o.doneErr) << c.dump;
    auto readme = o.run->writeReadme("2000 bytes", "1.1.0");
    ASSERT_TRUE(readme);
    const std::string text = readFile(*readme);
    EXPECT_NE(text.find(c.command), std::string::npos) << text;
    EXPECT_EQ(text.find(c.absent), std::string::npos) << text;
    const std::string hint = output::importHintText(o.run->summary());
    EXPECT_NE(hint.find(c.hint), std::string::npos) << hint;
    EXPECT_EQ(hint.find(c.absent), std::string::npos) << hint;
  }
}

}  // namespace
}  // namespace halvorix::test

namespace halvorix::test {
namespace {

// Text read before the dump turned out damaged or binary cannot be trusted: the run removes every
// part it wrote (and the folder it made), and says so; a stream cut short keeps its whole parts.
TEST_F(SplitRunTest, AnUntrustedDumpLeavesNoParts) {
  std::string dump = "SET NAMES utf8;\n";
  for (int i = 0; i < 4000; ++i) {
    dump += "INSERT INTO t VALUES (" + std::to_string(i) + ",'" +
            std::string(200, static_cast<char>('a' + i % 26)) + "');\n";
  }
  writeFile(dir + "/plain", dump);
  ASSERT_EQ(std::system(("gzip -c " + dir + "/plain > " + dir + "/packed").c_str()), 0);
  const std::string gz = readFile(dir + "/packed");
  std::string badCrc = gz;
  badCrc[gz.size() - 8] = static_cast<char>(badCrc[gz.size() - 8] ^ 1);
  const std::size_t late = dump.size() - 1000;
  const std::string nul = dump.substr(0, late) + '\0' + dump.substr(late);
  const struct {
    const char* what;
    std::string bytes;
    Errc code;
  } cases[] = {
      {"a gzip CRC-32", badCrc, Errc::Damaged},
      {"a NUL byte", nul, Errc::BinaryInput},
      {"a cut gzip stream", gz.substr(0, gz.size() * 2 / 3), Errc::Truncated},
  };
  for (const auto& c : cases) {
    writeFile(dir + "/dump.sql", c.bytes);
    auto s = testing::makeRun(dir + "/dump.sql", dir + "/out", 64 * 1024);
    ASSERT_FALSE(s->start()) << c.what;
    s.reports->waitForDone();
    s->wait();
    ASSERT_TRUE(s.reports->doneErr) << c.what;
    EXPECT_EQ(s.reports->doneErr->code(), c.code) << s.reports->doneErr->message();
    if (c.code == Errc::Truncated) {
      EXPECT_GT(s->summary().partCount, 0) << c.what;
      EXPECT_EQ(s->summary().removedUntrustedParts, 0) << c.what;
      EXPECT_TRUE(std::filesystem::exists(s->partPath(0))) << c.what;
    } else {
      EXPECT_EQ(s->summary().partCount, 0) << c.what;
      EXPECT_GT(s->summary().removedUntrustedParts, 5) << c.what;
      EXPECT_FALSE(std::filesystem::exists(dir + "/out")) << c.what;
    }
    std::filesystem::remove_all(dir + "/out");
  }
}

}  // namespace
}  // namespace halvorix::test
