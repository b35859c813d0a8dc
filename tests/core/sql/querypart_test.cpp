// Parts longer than what is held in memory: their text comes out whole and in order, while only
// its ends stay in memory; parts that the preamble repeats are held whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/sql/parser.h"
#include "core/sql/querypart.h"
#include "tests/core/rooms.h"
#include "tests/core/sql/partreaders.h"

namespace halvorix::test {
namespace {

using testing::partsOf;

std::string wholeText(const QueryPart& part) {
  std::string text;
  EXPECT_FALSE(part.writeTo([&](std::string_view piece) -> MaybeError {
    text.append(piece);
    return std::nullopt;
  }));
  return text;
}

std::string joined(const std::vector<QueryPart>& parts) {
  std::string text;
  for (const QueryPart& p : parts) text += wholeText(p);
  return text;
}

const std::string longText(heldTextLimit * 2 + 12345, 'x');

TEST(LongPart, TextComesOutWholeWhileOnlyItsEndsAreHeld) {
  struct LongCase {
    const char* name;
    std::string dump;
    std::vector<QueryPartType> types;
    std::size_t longPart;  // the index of the part that is too long to hold
    std::string want;      // the parts' texts joined, when not the dump itself
  };
  std::string manyTokens;
  while (manyTokens.size() < heldTextLimit * 2) manyTokens += "1, a, # c\n";
  const std::vector<LongCase> cases = {
      {"a long row between rows",
       "INSERT INTO t VALUES (1,'a'),(2,'" + longText + "'),(3,'c');\nSELECT 1;\n",
       {QueryPartType::InsertHead, QueryPartType::Row, QueryPartType::Row, QueryPartType::Row,
        QueryPartType::Statement},
       2,
       {}},
      {"a long statement of many short tokens, with line comments",
       "SELECT " + manyTokens + "2;\nSELECT 3;",
       {QueryPartType::Statement, QueryPartType::Statement},
       0,
       {}},
      // The string begins where the follow-up of «SELECT 1;» looks for what comes next: it is
      // too long to hand back, so it stays with that part (and «;» opens the next one).
      {"a long token right after a statement",
       "SELECT 1;\n'" + longText + "';\nSELECT 2;",
       {QueryPartType::Statement, QueryPartType::Statement},
       0,
       {}},
  };
  for (const LongCase& c : cases) {
    SCOPED_TRACE(c.name);
    MaybeError err;
    const std::vector<QueryPart> parts = partsOf(c.dump, &err);
    ASSERT_FALSE(err) << err->message();
    ASSERT_EQ(parts.size(), c.types.size());
    for (std::size_t i = 0; i < parts.size(); ++i) EXPECT_EQ(parts[i].type, c.types[i]) << i;
    // Line comments between statements are the only bytes that go; those inside stay. (Compared
    // as a whole: megabytes of difference would drown the report.)
    EXPECT_TRUE(joined(parts) == (c.want.empty() ? c.dump : c.want));
    const QueryPart& longPart = parts[c.longPart];
    EXPECT_TRUE(longPart.spilled());
    EXPECT_LT(longPart.text().size(), heldTextLimit);
    EXPECT_LE(longPart.tokens.size(), heldTokenLimit);
  }
}

TEST(LongPart, RowEndingAFileEndsItsStatement) {
  const std::string dump = "INSERT INTO t VALUES ('" + longText + "') ,(2);";
  std::vector<QueryPart> parts = partsOf(dump);
  ASSERT_EQ(parts.size(), 3u);
  ASSERT_TRUE(parts[1].spilled());
  parts[1].terminateStatement();
  EXPECT_EQ(wholeText(parts[1]), "('" + longText + "') ;");
  EXPECT_EQ(parts[1].size(), longText.size() + 6);
}

TEST(LongPart, BrokenQuoteReportsItsError) {
  MaybeError err;
  partsOf("SELECT 1;\nINSERT INTO t VALUES (1,'" + longText + "),(2,\"x\");\n", &err);
  ASSERT_TRUE(err);
  EXPECT_EQ(err->message(), "missing closing ' quote");
}

TEST(LongPart, StatementsThatPreamblesRepeatAreHeldWhole) {
  for (const std::string& dump : {"SET @v = '" + longText + "';", "USE `" + longText + "`;",
                                  "INSERT INTO `" + longText + "` VALUES (1);"}) {
    const std::vector<QueryPart> parts = partsOf(dump);
    ASSERT_FALSE(parts.empty());
    EXPECT_FALSE(parts[0].spilled());
    EXPECT_EQ(parts[0].text(), dump.substr(0, parts[0].size()));
  }
}

}  // namespace
}  // namespace halvorix::test
