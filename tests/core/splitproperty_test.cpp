// Splits many generated dumps at many sizes and checks every part file against the dump.

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "splitfixture.h"
#include "testhelpers.h"

namespace halvorix::core {
namespace {

struct part {
  queryPartType type;
  std::string text;
};

std::vector<part> partsOf(const std::string& text) {
  runereader::StringByteSource src(text);
  scanner s(src);
  parser p(s);
  std::vector<part> out;
  for (;;) {
    auto [qp, err] = p.parseNext();
    EXPECT_FALSE(err) << text;
    if (err || qp.Type == queryPartTypeEOFParse) break;
    out.push_back({qp.Type, qp.String()});
  }
  return out;
}

// A dump of unique statements: SET, USE, plain queries, multi-row INSERTs (some with a finishing
// clause), a DELIMITER block, line comments.
std::string generateDump(std::mt19937& rng) {
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  std::string d;
  int id = 0;
  const int statements = 5 + pick(40);
  for (int s = 0; s < statements; ++s) {
    ++id;
    const std::string k = std::to_string(id);
    switch (pick(7)) {
      case 0:
        d += "SET @v" + k + "=" + k + ";\n";
        break;
      case 1:
        d += "USE db" + k + ";\n";
        break;
      case 2:
        d += "SELECT '" +
             std::string(static_cast<std::size_t>(pick(3) == 0 ? pick(600) : pick(40)), 'q') + k +
             "';\n";
        break;
      case 3:
        d += "-- comment " + k + "\n";
        break;
      case 4:
        d += "DELIMITER ;;\nCREATE PROCEDURE p" + k + "() BEGIN SELECT " + k +
             "; SET @x=1; END ;;\nDELIMITER ;\n";
        break;
      default: {
        d += "INSERT INTO t" + k + " VALUES ";
        const int rows = 1 + pick(12);
        for (int r = 0; r < rows; ++r) {
          const int len = pick(4) == 0 ? pick(500) : pick(60);
          d += "(" + k + "," + std::to_string(r) + ",'" +
               std::string(static_cast<std::size_t>(len), 'r') + "')";
          if (r + 1 < rows) d += pick(2) ? ",\n" : ",";
        }
        d += pick(3) == 0 ? " ON DUPLICATE KEY UPDATE c" + k + "=VALUES(c" + k + ");\n" : ";\n";
      }
    }
  }
  return d;
}

class SplitProperty : public testing::SplitFixture {};

TEST_F(SplitProperty, EveryFileIsSoundAndTogetherTheyCarryTheDump) {
  std::mt19937 rng(1215);
  for (int round = 0; round < 150; ++round) {
    const std::string dump = generateDump(rng);
    const std::uint64_t max = 1001 + rng() % 700;
    auto o = split(dump, max);
    ASSERT_FALSE(o.splitErr);
    ASSERT_FALSE(o.doneErr) << o.doneErr->Message();
    const std::vector<part> want = partsOf(dump);
    std::size_t i = 0;  // next part of the dump to be found in the files
    const auto context = [&](std::size_t k) {
      return "round " + std::to_string(round) + ", maximum " + std::to_string(max) + ", file " +
             std::to_string(k) + ":\n" + o.files[k] + "\n--- dump:\n" + dump;
    };
    for (std::size_t k = 0; k < o.files.size(); ++k) {
      const std::string& file = o.files[k];
      // Matches the file from `p` on against the dump's parts from i on; gives the index after
      // the last part matched, or 0 when the file does not match.
      const auto match = [&](std::size_t p) -> std::size_t {
        std::size_t j = i;
        while (p < file.size()) {
          if (j >= want.size()) return 0;
          const std::string& w = want[j].text;
          if (file.compare(p, w.size(), w) == 0) {
            p += w.size();
            ++j;
            continue;
          }
          // A row that ends its file: its comma became «;», or the statement's clause.
          if (want[j].type != queryPartTypeInsertValue || w.back() != ',') return 0;
          const std::string row = w.substr(0, w.size() - 1);
          if (file.compare(p, std::string::npos, row + ";") == 0) return j + 1;
          std::size_t f = j;
          while (f < want.size() && want[f].type == queryPartTypeInsertValue) ++f;
          if (f < want.size() && want[f].type == queryPartTypeInsertFinish &&
              file.compare(p, std::string::npos, row + "\n" + want[f].text) == 0) {
            return j + 1;
          }
          return 0;
        }
        return j;
      };
      std::size_t bodyStart = 0, next = 0;
      if (k == 0) {
        next = file.empty() ? i : match(0);
      } else {
        ASSERT_LT(i, want.size()) << "more files than the dump needs\n" << context(k);
        const std::string head = want[i].text.substr(0, want[i].text.size() - 1);
        for (std::size_t p = file.find(head); p != std::string::npos && next == 0;
             p = file.find(head, p + 1)) {
          next = match(p);
          bodyStart = p;
        }
      }
      ASSERT_GT(next, i) << "the file does not continue the dump\n" << context(k);
      // The preamble holds only what a new session needs.
      for (const part& pre : partsOf(file.substr(0, bodyStart))) {
        const auto t = pre.type;
        ASSERT_TRUE(t == queryPartTypeSetQuery || t == queryPartTypeUseQuery ||
                    t == queryPartTypeDelimiter || t == queryPartTypeInsertStart)
            << "not a preamble part: " << pre.text << "\n"
            << context(k);
      }
      // No file ends inside a statement: not with a row's comma, not with a bare head.
      const std::vector<part> got = partsOf(file);
      ASSERT_FALSE(got.empty()) << context(k);
      ASSERT_FALSE(got.back().type == queryPartTypeInsertValue && got.back().text.back() == ',')
          << context(k);
      ASSERT_NE(got.back().type, queryPartTypeInsertStart) << context(k);
      // Sizes: only a single part (or a head with its first row) too big for a file makes it
      // larger than the maximum.
      if (file.size() > max) {
        const std::size_t body = next - i;
        ASSERT_TRUE(body == 1 || (body == 2 && want[i].type == queryPartTypeInsertStart))
            << "a file over the maximum\n"
            << context(k);
      }
      i = next;
    }
    ASSERT_EQ(i, want.size()) << "the files lack the end of the dump\nround " << round;
    std::filesystem::remove_all(dir + "/out");
  }
}

}  // namespace
}  // namespace halvorix::core
