#include "core/run/dumpestimate.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "tests/core/run/splitfixture.h"

namespace halvorix::test {

using testing::makeRun;
using testing::writeFile;

namespace {

// A dump of two tables that compress differently: rows of repeated words, and rows of digits drawn
// from a linear congruential sequence, in multi-row INSERTs of about 40 KB. In `layers` the
// second table follows the first, as a dump has them; otherwise their statements alternate.
std::string mixedDump(bool layers = true) {
  std::string dump = "CREATE TABLE a (id INT, t TEXT);\nCREATE TABLE b (id INT, n TEXT);\n";
  std::uint32_t x = 12345;
  for (int i = 0; i < 120; ++i) {
    const int table = layers ? i / 60 : i % 2;
    {
      dump += table == 0 ? "INSERT INTO a VALUES " : "INSERT INTO b VALUES ";
      for (int row = 0; row < 200; ++row) {
        dump += (row ? ",(" : "(") + std::to_string(row) + ",'";
        for (int word = 0; word < 24; ++word) {
          x = x * 1103515245 + 12345;
          dump += table == 0 ? "lorem ipsum " + std::to_string(x % 7) : std::to_string(x >> 16);
        }
        dump += "')";
      }
      dump += ";\n";
    }
  }
  return dump;
}

std::string gzipped(const std::string& text) {
  std::string out(compressBound(static_cast<uLong>(text.size())) + 32, '\0');
  z_stream z{};
  deflateInit2(&z, 6, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

std::int64_t partsOfSplit(const std::string& dump, const std::string& target,
                          std::uint64_t maxPartSize, bool gzip) {
  auto r = makeRun(dump, target, maxPartSize, gzip);
  EXPECT_FALSE(r->start());
  r->wait();
  return r->summary().partCount;
}

class DumpEstimateTest : public testing::SplitFixture {};

// The counts come near what the split writes, plain and gzip. The sample is smaller than the dump:
// a plain dump's is spread over the file, so that its second table counts (from its first bytes
// alone, this dump's gzip count is less than half of the split's). A compressed dump is read from
// its start only: its text size is told by the ratio of its first bytes, near for a dump whose
// tables compress alike along the file.
TEST_F(DumpEstimateTest, CountsComeNearWhatTheSplitWrites) {
  const std::string text = mixedDump();
  writeFile(dir + "/mixed.sql", text);
  writeFile(dir + "/mixed.sql.gz", gzipped(mixedDump(false)));
  for (const char* name : {"mixed.sql", "mixed.sql.gz"}) {
    SCOPED_TRACE(name);
    const auto estimate = run::estimateDump(dir + "/" + name, nullptr, 256 * 1024);
    ASSERT_TRUE(estimate) << estimate.error().message();
    EXPECT_EQ(estimate->dialect->dialect, sql::Dialect::MySQL);
    EXPECT_NEAR(static_cast<double>(estimate->textBytes), static_cast<double>(text.size()),
                0.1 * static_cast<double>(text.size()));
    EXPECT_EQ(estimate->textBytesExact, std::string(name) == "mixed.sql");
    for (const bool gzip : {false, true}) {
      const std::uint64_t max = 64 * 1024;
      const auto actual = static_cast<double>(
          partsOfSplit(dir + "/" + name, dir + "/out" + (gzip ? "z" : "p"), max, gzip));
      const auto told =
          static_cast<double>(gzip ? estimate->gzipParts(max) : estimate->plainParts(max));
      EXPECT_NEAR(told, actual, std::ceil(0.12 * actual)) << (gzip ? "gzip" : "plain");
      std::filesystem::remove_all(dir + "/out" + (gzip ? "z" : "p"));
    }
  }
}

// A small dump is read whole: its size is exact, a part at the least; the dialect is told by the
// beginning unless the caller names one; the line says it is an estimate of both forms.
TEST_F(DumpEstimateTest, SmallDumpDialectAndLine) {
  writeFile(
      dir + "/pg.sql",
      "-- PostgreSQL database dump\nCREATE TABLE t (a int);\nCOPY t (a) FROM stdin;\n1\n\\.\n");
  const auto pg = run::estimateDump(dir + "/pg.sql");
  ASSERT_TRUE(pg) << pg.error().message();
  EXPECT_EQ(pg->dialect->dialect, sql::Dialect::PostgreSQL);
  EXPECT_TRUE(pg->textBytesExact);
  EXPECT_EQ(pg->plainParts(2 << 20), 1u);
  EXPECT_EQ(pg->gzipParts(2 << 20), 1u);
  EXPECT_NE(run::estimateToolsText(*pg).find("psql"), std::string::npos);
  const auto asSqlite = run::estimateDump(dir + "/pg.sql", &sql::rulesOf(sql::Dialect::SQLite));
  ASSERT_TRUE(asSqlite);
  EXPECT_EQ(asSqlite->dialect->dialect, sql::Dialect::SQLite);

  run::DumpEstimate big = *pg;
  big.textBytes = 300u << 20;
  big.sample = mixedDump().substr(0, 1 << 20);
  const std::string line = run::estimateText(big, 2 << 20, "2 MB");
  EXPECT_EQ(line.rfind("300.0 MB of PostgreSQL: about 153 parts of 2 MB, about ", 0), 0u) << line;
  EXPECT_NE(line.find(" compressed"), std::string::npos) << line;
}

// What has no estimate says why, naming the file: a pipe (read once, by the split), a file that
// is not there, binary data.
TEST_F(DumpEstimateTest, RefusalsNameTheFile) {
  const std::string fifo = dir + "/pipe.sql";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  writeFile(dir + "/binary.sql", std::string("CREATE TABLE t (a INT);\0\1\2", 26));
  struct row {
    std::string path;
    Errc code;
  };
  for (const row& r : {row{fifo, Errc::Usage}, row{dir + "/missing.sql", Errc::DumpMissing},
                       row{dir + "/binary.sql", Errc::BinaryInput}}) {
    SCOPED_TRACE(r.path);
    const auto estimate = run::estimateDump(r.path);
    ASSERT_FALSE(estimate);
    EXPECT_EQ(estimate.error().code(), r.code) << estimate.error().message();
    EXPECT_NE(estimate.error().message().find(r.path), std::string::npos)
        << estimate.error().message();
  }
}

}  // namespace

}  // namespace halvorix::test
