// The gzip part files: each one gzip member that holds exactly what the plain placement puts in
// that file, below the maximum in compressed bytes, filled close to it, and finished when a
// finishing clause comes to a file that was ended before it.

#include "core/output/gzippartsink.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/run/splitrun.h"
#include "tests/core/output/gunzip.h"
#include "tests/core/rooms.h"
#include "tests/core/run/splitfixture.h"
#include "tests/core/split/recordingsink.h"
#include "tests/core/split/splitcheck.h"

namespace halvorix::test {
namespace {

using testing::gunzipOneMember;

// Places through the gzip sink and, call for call, through an in-memory plain sink, so that the
// plain files are what the same cuts give; the placement cuts by the gzip sink's sizes. Keeps the
// last size the gzip sink reported for every file, plus what a finishing clause added to it.
class TeeSink final : public PartSink {
 public:
  explicit TeeSink(GzipPartSink& gz) : gz_(gz) {}

  MaybeError beginFile(std::string_view preamble) override {
    plain.files.emplace_back(preamble);
    auto err = gz_.beginFile(preamble);
    bounds.push_back(gz_.fileSize());
    return err;
  }
  MaybeError append(std::string_view text) override {
    plain.files.back() += text;
    auto err = gz_.append(text);
    bounds.back() = gz_.fileSize();
    return err;
  }
  MaybeError holdLastByte() override {
    (void)plain.holdLastByte();
    return gz_.holdLastByte();
  }
  MaybeError replaceHeldByte(std::int64_t number, std::string_view text) override {
    (void)plain.replaceHeldByte(number, text);
    bounds.at(static_cast<std::size_t>(number)) += text.size() - 1;
    return gz_.replaceHeldByte(number, text);
  }
  MaybeError releaseHeldBytes() override { return gz_.releaseHeldBytes(); }
  std::uint64_t fileSize() const override { return gz_.fileSize(); }
  void setRoom(std::uint64_t size) override { gz_.setRoom(size); }
  MaybeError finish() override { return gz_.finish(); }

  testing::RecordingSink plain;
  std::vector<std::uint64_t> bounds;

 private:
  GzipPartSink& gz_;
};

// The part files' paths in `dir`: dump_0.sql.gz, dump_1.sql.gz, …
std::function<std::string(std::int64_t)> nameIn(const std::string& dir) {
  return [dir](std::int64_t n) { return dir + "/dump_" + std::to_string(n) + ".sql.gz"; };
}

class GzipPartSinkTest : public testing::SplitFixture {
 protected:
  struct GzipRun {
    MaybeError err;
    std::vector<std::string> plain;  // the plain placement's files, cut where the gzip files are
    std::vector<std::string> texts;  // the gzip files' texts
    std::vector<std::uint64_t> sizes, bounds;
    std::vector<OversizedFile> oversized;
    std::vector<std::int64_t> waited;  // the files that waited for their statement's end
  };

  // Places `dump` with the maximum `max` into gzip files in a fresh directory and reads them back.
  GzipRun place(const std::string& dump, std::uint64_t max) {
    std::filesystem::remove_all(dir + "/out");
    std::filesystem::create_directory(dir + "/out");
    GzipPartSink gz(nameIn(dir + "/out"), max, clauseReserve);
    TeeSink tee(gz);
    GzipRun run;
    run.err = testing::placeInto(dump, max, tee, &run.oversized);
    run.plain = tee.plain.files;
    run.bounds = tee.bounds;
    run.waited = tee.plain.held;
    for (std::int64_t i = 0; i < gz.fileCount(); ++i) {
      const std::string bytes = testing::readFile(gz.fileName(i));
      std::string why;
      const auto text = gunzipOneMember(bytes, &why);
      EXPECT_TRUE(text) << gz.fileName(i) << ": " << why;
      run.texts.push_back(text.value_or(""));
      run.sizes.push_back(bytes.size());
    }
    return run;
  }

  // Every file is at most the maximum, unless the placement names it, and never larger than the
  // size the sink last reported for it, plus the clause put in later.
  static void expectSizesKept(const GzipRun& run, std::uint64_t max, const std::string& dump) {
    for (std::size_t i = 0; i < run.sizes.size(); ++i) {
      EXPECT_LE(run.sizes[i], run.bounds[i]) << "file " << i << " of the dump:\n" << dump;
      const bool named = std::any_of(
          run.oversized.begin(), run.oversized.end(),
          [&](const OversizedFile& f) { return f.number == static_cast<std::int64_t>(i); });
      if (!named) {
        EXPECT_LE(run.sizes[i], max) << "file " << i << " of the dump:\n" << dump;
      }
    }
  }
};

// A clause longer than the dialect's reserve makes the placement keep more room; the sink is told,
// and settles its sizes before the placement cuts by them. Settling only the reserve below the
// maximum, it still reported bounds when the placement cut: this dump, 1,131 bytes compressed,
// went into 4 files at 4 KiB.
TEST_F(GzipPartSinkTest, FilesSettleBelowTheRoomALongClauseLeaves) {
  std::string clause = "ON DUPLICATE KEY UPDATE ";
  for (int c = 0; c < 60; ++c) {
    const std::string name = "`c" + std::to_string(100 + c) + "`";
    clause += (c ? ", " : "") + name + " = VALUES(" + name + ")";
  }
  clause += ";\n";
  std::string dump;
  for (int s = 0; s < 3; ++s) {
    dump += "INSERT INTO `wide` VALUES ";
    for (int r = 0; r < 80; ++r) {
      dump += (r ? ",\n(" : "(") + std::to_string(s) + "," + std::to_string(r) + ",'" +
              std::string(40, 'v') + "')";
    }
    dump += "\n" + clause;
  }
  const GzipRun run = place(dump, 4096);
  ASSERT_FALSE(run.err) << run.err->message();
  EXPECT_EQ(run.texts.size(), 1u);
  EXPECT_EQ(run.texts, run.plain);
  expectSizesKept(run, 4096, dump);
}

TEST_F(GzipPartSinkTest, PartsHoldThePlainPlacementsTextCutAtTheSamePlaces) {
  std::mt19937 rng(1212);
  for (int round = 0; round < 120; ++round) {
    const std::string dump = testing::generateDump(rng);
    const std::uint64_t max = 1001 + rng() % 700;
    const GzipRun run = place(dump, max);
    ASSERT_FALSE(run.err) << run.err->message();
    ASSERT_EQ(run.texts, run.plain) << "round " << round << "\n--- dump:\n" << dump;
    // The text limit does not apply: the compressed size is checked instead.
    ASSERT_EQ(testing::splitFilesProblem(dump, run.texts, UINT64_MAX, true), "")
        << "round " << round << "\n--- dump:\n"
        << dump;
    expectSizesKept(run, max, dump);
  }
}

// Rows of words drawn from a small vocabulary and numbers: text that deflate shrinks about three
// times, like a real dump.
std::string wordyDump(std::size_t bytes, std::mt19937& rng) {
  static const char* words[] = {"alpha", "delivery", "street", "customer", "Berlin", "pending",
                                "paid",  "order",    "note",   "express",  "return", "gift"};
  std::string d = "SET NAMES utf8mb4;\nUSE shop;\n";
  int id = 0;
  while (d.size() < bytes) {
    d += "INSERT INTO orders VALUES ";
    for (int r = 0; r < 400; ++r) {
      d += "(" + std::to_string(++id) + "," + std::to_string(rng() % 100000) + ",'";
      for (int w = 3 + static_cast<int>(rng() % 20); w > 0; --w) {
        d += words[rng() % std::size(words)];
        d += ' ';
      }
      d += std::to_string(rng()) + "'),";
    }
    d.back() = ';';
    d += '\n';
  }
  return d;
}

TEST_F(GzipPartSinkTest, FilesAreFilledCloseToTheMaximumAndNoneExceedsIt) {
  std::mt19937 rng(64);
  const std::string dump = wordyDump(3 << 20, rng);
  for (const std::uint64_t max : {std::uint64_t{64} << 10, std::uint64_t{300} << 10}) {
    const GzipRun run = place(dump, max);
    ASSERT_FALSE(run.err) << run.err->message();
    ASSERT_EQ(run.texts, run.plain);
    ASSERT_GE(run.sizes.size(), 3u);
    expectSizesKept(run, max, "(wordy)");
    for (std::size_t i = 0; i + 1 < run.sizes.size(); ++i) {
      EXPECT_GE(run.sizes[i], max * 9 / 10)
          << "file " << i << " of " << run.sizes.size() << " at the maximum " << max;
    }
  }
}

// Small parts cost little more than the dump deflated as one stream: near each file's end the
// sink learns what its blocks really come to before it cuts more of them, instead of cutting a
// short block for every row that comes while the quick bounds overstate the file. Those blocks,
// each with its own code tables and flush, made 64 KiB files of this dump 1.8% larger together.
TEST_F(GzipPartSinkTest, SmallFilesTogetherComeCloseToTheWholeDumpDeflated) {
  std::mt19937 rng(65);
  const std::string dump = wordyDump(3 << 20, rng);
  std::vector<Bytef> whole(compressBound(dump.size()));
  uLongf wholeSize = whole.size();
  ASSERT_EQ(compress2(whole.data(), &wholeSize, reinterpret_cast<const Bytef*>(dump.data()),
                      dump.size(), GzipPartSink::defaultLevel),
            Z_OK);
  const std::uint64_t max = 64 << 10;
  const GzipRun run = place(dump, max);
  ASSERT_FALSE(run.err) << run.err->message();
  ASSERT_EQ(run.texts, run.plain);
  std::uint64_t total = 0;
  for (const std::uint64_t size : run.sizes) total += size;
  // A fresh dictionary for every file costs about 2%; the short blocks made it 4.1%.
  EXPECT_LE(static_cast<double>(total), 1.03 * static_cast<double>(wholeSize))
      << run.sizes.size() << " files";
}

// The files' bytes depend on the text alone, not on which thread deflated which block when.
TEST_F(GzipPartSinkTest, TheSameDumpGivesTheSameBytes) {
  std::mt19937 rng(11);
  const std::string dump = wordyDump(2 << 20, rng);
  std::vector<std::string> first;
  for (int round = 0; round < 3; ++round) {
    const GzipRun run = place(dump, 200 << 10);
    ASSERT_FALSE(run.err) << run.err->message();
    std::vector<std::string> bytes;
    for (std::size_t i = 0; i < run.sizes.size(); ++i) {
      bytes.push_back(testing::readFile(nameIn(dir + "/out")(static_cast<std::int64_t>(i))));
    }
    if (round == 0) {
      first = bytes;
    } else {
      EXPECT_TRUE(bytes == first) << "round " << round;
    }
  }
}

// Nor on how many threads deflate and bound them: the sink sizes its pool by the cores the calling
// thread may run on, and a size it used earlier for one thread count than for another would move
// the cuts.
TEST_F(GzipPartSinkTest, TheBytesDoNotDependOnTheCores) {
  cpu_set_t all;
  CPU_ZERO(&all);
  ASSERT_EQ(::sched_getaffinity(0, sizeof all, &all), 0);
  std::mt19937 rng(12);
  const std::string dump = wordyDump(3 << 20, rng);
  std::vector<std::string> first;
  for (const int cores : {1, 2, CPU_COUNT(&all)}) {
    cpu_set_t some;
    CPU_ZERO(&some);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < cores; ++cpu) {
      if (CPU_ISSET(cpu, &all)) {
        CPU_SET(cpu, &some);
        ++taken;
      }
    }
    ASSERT_EQ(::sched_setaffinity(0, sizeof some, &some), 0);
    const GzipRun run = place(dump, 100 << 10);
    ASSERT_EQ(::sched_setaffinity(0, sizeof all, &all), 0);
    ASSERT_FALSE(run.err) << run.err->message();
    std::vector<std::string> bytes;
    for (std::size_t i = 0; i < run.sizes.size(); ++i) {
      bytes.push_back(testing::readFile(nameIn(dir + "/out")(static_cast<std::int64_t>(i))));
    }
    if (first.empty()) {
      first = bytes;
      EXPECT_GE(first.size(), 4u);
    } else {
      EXPECT_TRUE(bytes == first) << cores << " cores";
    }
  }
}

// A held «;» is the filling block's last byte wherever the blocks end: text of about a block's
// length, ended by the «;», then the clause in its place, in the file still open or in the file
// that waits.
TEST_F(GzipPartSinkTest, AHeldByteAtTheEndOfABlockIsReplaced) {
  std::filesystem::create_directory(dir + "/out");
  const auto name = nameIn(dir + "/out");
  constexpr std::size_t block = GzipPartSink::blockSize;
  std::mt19937 rng(5);
  for (const std::size_t length : {block - 1, block, block + 1, 2 * block, 3 * block + 7}) {
    std::string rows = "INSERT INTO t VALUES ";
    while (rows.size() + 1 < length) rows += static_cast<char>('a' + rng() % 26);
    rows += ';';
    const std::string clause = "\nON DUPLICATE KEY UPDATE a=a;";
    for (const bool stillOpen : {false, true}) {
      std::string why;
      std::filesystem::remove_all(dir + "/out");  // parts are never written over
      std::filesystem::create_directory(dir + "/out");
      GzipPartSink gz(name, UINT64_MAX, clauseReserve);
      ASSERT_FALSE(gz.beginFile(""));
      ASSERT_FALSE(gz.append(rows));
      ASSERT_FALSE(gz.holdLastByte());
      if (!stillOpen) {
        ASSERT_FALSE(gz.beginFile("SELECT 2;"));
      }
      ASSERT_FALSE(gz.replaceHeldByte(0, clause));
      if (stillOpen) {
        ASSERT_FALSE(gz.append("SELECT 2;"));
      }
      ASSERT_FALSE(gz.finish());
      const std::string expected = rows.substr(0, rows.size() - 1) + clause;
      EXPECT_TRUE(gunzipOneMember(testing::readFile(name(0)), &why) ==
                  (stillOpen ? expected + "SELECT 2;" : expected))
          << "length " << length << (stillOpen ? ", still open: " : ", waiting: ") << why;
      if (!stillOpen) {
        EXPECT_EQ(gunzipOneMember(testing::readFile(name(1)), &why), "SELECT 2;");
      }
    }
  }
}

// A statement whose rows cross two file ends, so two files wait for its end; random letters, so
// that the rows do not shrink much.
std::string crossingInsert(const std::string& end, std::mt19937& rng) {
  std::string d = "USE shop;\nINSERT INTO t VALUES ";
  for (int r = 0; r < 14; ++r) {
    d += "(" + std::to_string(r) + ",'";
    for (int c = 0; c < 250; ++c) d += static_cast<char>('a' + rng() % 26);
    d += "'),";
  }
  d.pop_back();
  return d + end + "SELECT 1;\n";
}

TEST_F(GzipPartSinkTest, FilesThatWaitGetTheFinishingClauseOrKeepTheirSemicolon) {
  std::mt19937 rng(7);
  const struct {
    std::string end;
    std::string lastOfWaitingFile;
  } cases[] = {
      {" ON DUPLICATE KEY UPDATE b=VALUES(b);\n", "')\nON DUPLICATE KEY UPDATE b=VALUES(b);\n"},
      {";\n", "');"},
  };
  for (const auto& c : cases) {
    const std::string dump = crossingInsert(c.end, rng);
    const GzipRun run = place(dump, 1000 + 900);
    ASSERT_FALSE(run.err) << run.err->message();
    ASSERT_GE(run.waited.size(), 2u) << dump;
    EXPECT_EQ(run.texts, run.plain);
    for (const std::int64_t i : run.waited) {
      const std::string& t = run.texts.at(static_cast<std::size_t>(i));
      EXPECT_TRUE(t.ends_with(c.lastOfWaitingFile)) << "file " << i << ":\n" << t;
    }
    EXPECT_EQ(testing::splitFilesProblem(dump, run.texts, UINT64_MAX, true), "");
    expectSizesKept(run, 1000 + 900, dump);
  }
}

// A file that waits for its clause is a whole gzip member on disk from when it is written, as
// when no clause comes: a run that stops or fails while it waits keeps it so.
TEST_F(GzipPartSinkTest, AWaitingFileIsCompleteAfterAStoppedRunAndAMissingOneIsAnError) {
  std::filesystem::create_directory(dir + "/out");
  const auto name = nameIn(dir + "/out");
  std::string why;
  // File 0 waits for a clause after its row; file 1 begins with `rows`.
  const auto waitThenBegin = [](GzipPartSink& gz, std::string_view rows) {
    ASSERT_FALSE(gz.beginFile("USE a;\n"));
    ASSERT_FALSE(gz.append("INSERT INTO t VALUES (1);"));
    ASSERT_FALSE(gz.holdLastByte());
    ASSERT_FALSE(gz.beginFile("USE a;\nINSERT INTO t VALUES "));
    ASSERT_FALSE(gz.append(rows));
  };
  {
    // The run stops while file 0 waits: it keeps its «;».
    GzipPartSink gz(name, 1 << 20, clauseReserve);
    waitThenBegin(gz, "(2),");
    ASSERT_FALSE(gz.finish());
    EXPECT_EQ(gunzipOneMember(testing::readFile(name(0)), &why),
              "USE a;\nINSERT INTO t VALUES (1);")
        << why;
  }
  {
    // Writing file 1 fails while file 0 waits: file 0 stays, and only file 1 goes.
    std::filesystem::remove(name(0));  // parts are never written over
    std::filesystem::remove(name(1));
    PartFile::failWritesTo("dump_1.sql.gz");
    GzipPartSink gz(name, 1 << 20, clauseReserve);
    waitThenBegin(gz, "(2);");
    const MaybeError err = gz.finish();
    PartFile::failWritesTo({});
    ASSERT_TRUE(err);
    EXPECT_NE(err->message().find("dump_1.sql.gz (no space left on device)"), std::string::npos)
        << err->message();
    const PartSink::Removed removed = gz.removeFrom(1);
    EXPECT_EQ(removed.kept, 1);
    EXPECT_EQ(removed.first, 1);
    EXPECT_EQ(removed.last, 1);
    EXPECT_EQ(gunzipOneMember(testing::readFile(name(0)), &why),
              "USE a;\nINSERT INTO t VALUES (1);")
        << why;
    EXPECT_FALSE(std::filesystem::exists(name(1)));
  }
  {
    std::filesystem::remove(name(0));  // parts are never written over
    std::filesystem::remove(name(1));
    GzipPartSink gz(name, 1 << 20, clauseReserve);
    ASSERT_FALSE(gz.beginFile(""));
    ASSERT_FALSE(gz.append("INSERT INTO t VALUES (1);"));
    ASSERT_FALSE(gz.holdLastByte());
    ASSERT_FALSE(gz.beginFile("INSERT INTO t VALUES "));
    // A file's blocks are written while the next files fill: rows come until file 0 is on disk.
    std::filesystem::remove(name(0));  // the one of the run before
    std::mt19937 rng(9);
    for (int i = 0; i < 200 && !std::filesystem::exists(name(0)); ++i) {
      std::string rows;
      while (rows.size() < 256 * 1024) rows += "(" + std::to_string(rng()) + "),";
      ASSERT_FALSE(gz.append(rows));
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::filesystem::remove(name(0));
    const MaybeError err = gz.replaceHeldByte(0, "\nON DUPLICATE KEY UPDATE a=a;");
    ASSERT_TRUE(err);
    EXPECT_NE(err->message().find(name(0)), std::string::npos) << err->message();
    EXPECT_EQ(gz.finish(), err);
  }
}

TEST_F(GzipPartSinkTest, ASplitAskedForCompressedPartsWritesSqlGzFilesAndTheirReadme) {
  std::mt19937 rng(2);
  const std::string dump = wordyDump(600 << 10, rng);
  testing::writeFile(dir + "/shop.sql", dump);
  const std::uint64_t max = 64 << 10;
  auto splitter = testing::makeRun(dir + "/shop.sql", dir + "/out", max, true);
  auto* port = splitter.reports.get();

  ASSERT_FALSE(splitter->start());
  port->waitForDone();
  ASSERT_FALSE(port->doneErr) << port->doneErr->message();
  std::vector<std::string> texts;
  for (std::int64_t i = 0; i < splitter->summary().partCount; ++i) {
    const std::string name = splitter->partPath(i);
    ASSERT_TRUE(name.ends_with(".sql.gz")) << name;
    const std::string bytes = testing::readFile(name);
    EXPECT_LE(bytes.size(), max) << name;
    std::string why;
    texts.push_back(gunzipOneMember(bytes, &why).value_or("(" + why + ")"));
  }
  EXPECT_GE(texts.size(), 2u);
  EXPECT_EQ(testing::splitFilesProblem(dump, texts, UINT64_MAX, true), "");
  const auto readme = splitter->writeReadme("64 KB", "1.1.0");
  ASSERT_TRUE(readme) << readme.error().message();
  const std::string text = testing::readFile(*readme);
  EXPECT_NE(text.find("from shop_00.sql.gz to"), std::string::npos) << text;
  EXPECT_NE(text.find("gzip -dc"), std::string::npos) << text;
}

// A plain part over the maximum because of one row is compressed once at the run's end: the
// warning then says whether --gzip would bring it within the maximum, and how small it gets.
TEST_F(GzipPartSinkTest, APlainPartOverTheMaximumTellsItsCompressedSize) {
  std::mt19937 rng(25);
  std::string noise;  // 64 kinds of byte: about 6 bits each, however deflate tries
  for (int i = 0; i < 6000; ++i)
    noise += "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+/"[rng() % 64];
  const std::string dump = "INSERT INTO t VALUES ('" + std::string(6000, 'x') +
                           "');\nINSERT INTO t VALUES ('" + noise + "');\nSELECT 1;\n";
  const std::uint64_t max = 4000;
  const auto o = split(dump, max);
  ASSERT_FALSE(o.doneErr);
  const std::vector<OversizedPart> oversized = o.run->summary().oversized;
  const std::string firstPath = dir + "/out/" + oversized.at(0).fileName;
  ASSERT_EQ(oversized.size(), 2u);
  ASSERT_TRUE(oversized[0].gzipSize);
  EXPECT_FALSE(oversized[1].gzipSize) << *oversized[1].gzipSize;
  // The size is the one a compressed split writes for the same text.
  std::filesystem::create_directory(dir + "/gz");
  {
    GzipPartSink gz(nameIn(dir + "/gz"), UINT64_MAX, clauseReserve);
    ASSERT_FALSE(gz.beginFile(testing::readFile(firstPath)));
    ASSERT_FALSE(gz.finish());
  }
  EXPECT_EQ(*oversized[0].gzipSize, std::filesystem::file_size(dir + "/gz/dump_0.sql.gz"));
  EXPECT_FALSE(gzippedSizeOf(firstPath, *oversized[0].gzipSize - 1));
  const auto readme = o.run->writeReadme("4000 bytes", "1.1.0");
  ASSERT_TRUE(readme);
  EXPECT_NE(testing::readFile(*readme).find(
                "- dump_0.sql holds " + std::to_string(oversized[0].size) +
                " bytes, more than the maximum of 4000: a single statement or row, with the "
                "statements that must precede it in every part, is larger than that; this part "
                "compresses to " +
                std::to_string(*oversized[0].gzipSize) +
                " bytes, within the maximum: split with gzip compression to upload it\n"),
            std::string::npos)
      << testing::readFile(*readme);

  // Parts written compressed are what they are.
  auto compressed = testing::makeRun(dir + "/dump.sql", dir + "/out2", minimumPartSize, true);
  auto* port = compressed.reports.get();

  ASSERT_FALSE(compressed->start());
  port->waitForDone();
  ASSERT_FALSE(compressed->summary().oversized.empty());
  for (const OversizedPart& f : compressed->summary().oversized) EXPECT_FALSE(f.gzipSize);
}

// The size told for a plain part is the one the sink writes for the same text, also when it spans
// many blocks and ends exactly at a block's end.
TEST_F(GzipPartSinkTest, TheSizeToldIsTheSizeWritten) {
  std::mt19937 rng(3);
  const std::string wordy = wordyDump(1 << 20, rng);
  std::filesystem::create_directory(dir + "/gz");
  for (const std::size_t length : {std::size_t{0}, 3 * GzipPartSink::blockSize, wordy.size()}) {
    const std::string text = wordy.substr(0, length);
    testing::writeFile(dir + "/plain.sql", text);
    {
      std::filesystem::remove(dir + "/gz/dump_0.sql.gz");  // parts are never written over
      GzipPartSink gz(nameIn(dir + "/gz"), UINT64_MAX, clauseReserve);
      ASSERT_FALSE(gz.beginFile(text));
      ASSERT_FALSE(gz.finish());
    }
    const auto written = std::filesystem::file_size(dir + "/gz/dump_0.sql.gz");
    EXPECT_EQ(gzippedSizeOf(dir + "/plain.sql", UINT64_MAX), written) << "length " << length;
    EXPECT_FALSE(gzippedSizeOf(dir + "/plain.sql", written - 1)) << "length " << length;
  }
}

TEST(SizeText, AsUploadLimitsStateIt) {
  EXPECT_EQ(sizeText(900), "900 bytes");
  EXPECT_EQ(sizeText(12800), "12.5 KB");
  EXPECT_EQ(sizeText(1468006), "1.4 MB");
  EXPECT_EQ(sizeText(2097152), "2.0 MB");
}

}  // namespace
}  // namespace halvorix::test
