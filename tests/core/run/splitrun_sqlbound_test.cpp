// The bound on a part's SQL besides its file's size: a gzip part of highly compressible rows is
// cut where its SQL reaches the bound, as well as where its compressed bytes reach the maximum,
// and a row that alone is over the bound is told as such.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/run/splitrun.h"
#include "tests/core/output/gunzip.h"
#include "tests/core/rooms.h"
#include "tests/core/run/splitfixture.h"

namespace halvorix::test {
namespace {

using testing::gunzipOneMember;
using testing::readFile;
using testing::RecordingReports;
using testing::writeFile;

// Rows of one repeated text, which gzip makes about twenty times smaller.
std::string compressibleDump(int statements, int rowsEach, std::size_t textBytes = 60) {
  const std::string text = std::string(textBytes, 'a');
  std::string dump = "CREATE TABLE t (id INT PRIMARY KEY, body TEXT);\n";
  int id = 0;
  for (int s = 0; s < statements; ++s) {
    dump += "INSERT INTO t VALUES ";
    for (int r = 0; r < rowsEach; ++r) {
      dump += (r > 0 ? "," : "") + std::string("(") + std::to_string(id++) + ",'" + text + "')";
    }
    dump += ";\n";
  }
  return dump;
}

class SqlBound : public testing::SplitFixture {
 protected:
  struct Parts {
    MaybeError err;
    std::vector<std::string> sql;  // each part's SQL, decompressed
    std::vector<std::uint64_t> fileSizes;
    output::RunSummary summary;
  };

  Parts run(const std::string& dump, SplitRequest request) {
    writeFile(dir + "/dump.sql", dump);
    request.dump = dir + "/dump.sql";
    request.targetDir = dir + "/out";
    std::filesystem::remove_all(request.targetDir);
    RecordingReports reports;
    SplitRun split(std::move(request), reports);
    split.writeReadmeWhenDone("the maximum", "test");
    Parts p;
    p.err = split.start();
    if (p.err) return p;
    split.wait();
    p.err = reports.doneErr;
    for (std::int64_t i = 0; i < split.summary().partCount; ++i) {
      const std::string bytes = readFile(split.partPath(i));
      p.fileSizes.push_back(bytes.size());
      std::string why;
      p.sql.push_back(split.summary().gzipParts ? gunzipOneMember(bytes, &why).value_or("?" + why)
                                                : bytes);
    }
    p.summary = split.summary();
    return p;
  }

  // The rows of every part, in order, as the ids they hold.
  static std::string idsOf(const std::vector<std::string>& parts) {
    std::string ids;
    for (const std::string& part : parts) {
      for (std::size_t at = part.find('('); at != std::string::npos; at = part.find('(', at + 1)) {
        if (part.compare(at, 6, "(id IN") == 0) continue;
        ids += part.substr(at + 1, part.find(',', at) - at - 1) + " ";
      }
    }
    return ids;
  }
};

TEST_F(SqlBound, AGzipPartIsCutWhereItsSqlOrItsFileReachesItsLimit) {
  const std::string dump = compressibleDump(40, 1000);  // about 2.6 MB of SQL
  const std::string wholeIds = idsOf({dump});
  struct Case {
    const char* name;
    bool gzip;
    std::uint64_t maxSize;
    std::optional<std::uint64_t> bound;
    std::uint64_t sqlLimit;  // what every part's SQL must stay within
    bool boundBinds;         // before the file's maximum
  };
  const std::vector<Case> cases = {
      // Without the bound a part of 64 KiB compressed holds more than a megabyte of SQL.
      {"gzip, bound of 256 KiB", true, 64 << 10, 256 << 10, 256 << 10, true},
      {"gzip, bound above what the maximum lets in", true, 16 << 10, 64 << 20, 64 << 20, false},
      {"plain, bound below the maximum", false, 1 << 20, 100 << 10, 100 << 10, true},
      {"plain, bound above the maximum", false, 64 << 10, 1 << 20, 64 << 10, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Parts p = run(dump, {.dump = {},
                               .targetDir = {},
                               .maxPartSize = c.maxSize,
                               .partName = {},
                               .gzipParts = c.gzip,
                               .maxSqlSize = c.bound});
    ASSERT_FALSE(p.err) << p.err->message();
    EXPECT_TRUE(p.summary.oversized.empty());
    ASSERT_GT(p.sql.size(), 1u);
    for (std::size_t i = 0; i < p.sql.size(); ++i) {
      EXPECT_LE(p.sql[i].size(), c.sqlLimit) << "part " << i;
      EXPECT_LE(p.fileSizes[i], c.maxSize) << "part " << i;
    }
    // Filled close to the limit that binds, not cut early.
    if (c.boundBinds) {
      EXPECT_GT(p.sql.front().size(), c.sqlLimit * 9 / 10);
    } else {
      EXPECT_GT(p.fileSizes.front(), c.maxSize * 3 / 4);
    }
    EXPECT_EQ(idsOf(p.sql), wholeIds);
  }
}

TEST_F(SqlBound, WithoutItAGzipPartHoldsManyTimesItsSizeOfSql) {
  // What the bound is for: the same dump in 64 KiB gzip parts, unbound.
  const Parts p = run(
      compressibleDump(40, 1000),
      {.dump = {}, .targetDir = {}, .maxPartSize = 64 << 10, .partName = {}, .gzipParts = true});
  ASSERT_FALSE(p.err) << p.err->message();
  EXPECT_EQ(p.summary.maxSqlSize, 0u);
  EXPECT_GT(p.sql.front().size(), 512u << 10);
}

TEST_F(SqlBound, PhpMyAdminHasABoundOfItsOwnThatTheRequestReplaces) {
  const std::string dump = compressibleDump(2, 100);
  Parts p = run(dump, {.dump = {},
                       .targetDir = {},
                       .maxPartSize = 64 << 10,
                       .partName = {},
                       .gzipParts = true,
                       .importTool = ImportTool::PhpMyAdmin,
                       .toolDialect = Dialect::MySQL});
  ASSERT_FALSE(p.err) << p.err->message();
  EXPECT_EQ(p.summary.maxSqlSize, phpMyAdminSqlBound);
  EXPECT_NE(readFile(dir + "/out/README.md").find("Each part also holds at most 4.0 MB of SQL"),
            std::string::npos);
  p = run(dump, {.dump = {},
                 .targetDir = {},
                 .maxPartSize = 64 << 10,
                 .partName = {},
                 .gzipParts = true,
                 .importTool = ImportTool::PhpMyAdmin,
                 .toolDialect = Dialect::MySQL,
                 .maxSqlSize = 4096});
  ASSERT_FALSE(p.err) << p.err->message();
  EXPECT_EQ(p.summary.maxSqlSize, 4096u);
  for (const ImportTool tool : {ImportTool::Client, ImportTool::Adminer}) {
    p = run(dump, {.dump = {},
                   .targetDir = {},
                   .maxPartSize = 64 << 10,
                   .partName = {},
                   .gzipParts = true,
                   .importTool = tool});
    ASSERT_FALSE(p.err) << p.err->message();
    EXPECT_EQ(p.summary.maxSqlSize, 0u);
    EXPECT_EQ(readFile(dir + "/out/README.md").find("of SQL ("), std::string::npos);
  }
}

TEST_F(SqlBound, ARowOverTheBoundIsToldWithItsSqlAndItsFileAsItIs) {
  std::string dump = compressibleDump(1, 10);
  dump += "INSERT INTO t VALUES (100,'" + std::string(20000, 'b') + "');\n";
  dump += compressibleDump(1, 10).substr(dump.find('\n') + 1);
  const Parts p = run(dump, {.dump = {},
                             .targetDir = {},
                             .maxPartSize = 8192,
                             .partName = {},
                             .gzipParts = true,
                             .maxSqlSize = 4096});
  ASSERT_FALSE(p.err) << p.err->message();
  ASSERT_EQ(p.summary.oversized.size(), 1u);
  const output::OversizedPart& big = p.summary.oversized.front();
  ASSERT_TRUE(big.sqlSize.has_value());
  EXPECT_GT(*big.sqlSize, 20000u);
  // The compressed file itself is within the maximum, and is told so by its real size.
  EXPECT_LE(big.size, 8192u);
  EXPECT_EQ(big.size, std::filesystem::file_size(dir + "/out/" + big.fileName));
  const std::string text = output::oversizedText(big, p.summary.maxPartSize, "");
  EXPECT_EQ(text.find(big.fileName + " holds " + std::to_string(*big.sqlSize) +
                      " bytes of SQL, more than the 4096 that a part may hold for the tool"),
            0u)
      << text;
}

TEST_F(SqlBound, ABoundBelowTheSmallestPartIsRefused) {
  const Parts p =
      run("SELECT 1;\n",
          {.dump = {}, .targetDir = {}, .maxPartSize = 8192, .partName = {}, .maxSqlSize = 1000});
  ASSERT_TRUE(p.err);
  EXPECT_EQ(p.err->code(), Errc::Usage);
  EXPECT_EQ(p.err->message(), "the most SQL a part may hold must be at least 1001 bytes");
}

}  // namespace
}  // namespace halvorix::test
