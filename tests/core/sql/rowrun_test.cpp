#include "core/sql/rowrun.h"
#include "tests/core/rooms.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <string_view>

namespace halvorix::test {
namespace {

// The rules of a row run, a byte at a time.
RowRunEnd referenceRun(std::string_view s, std::int64_t& depth) {
  const std::size_t n = s.size();
  std::size_t i = 0;
  while (i < n) {
    const char c = s[i];
    if (c == '\'' || c == '"') {
      std::size_t j = i + 1;
      while (j < n && s[j] != c) j += s[j] == '\\' ? 2 : 1;
      if (j >= n) return {i, true};
      i = j + 1;
    } else if (c == '(') {
      ++depth;
      ++i;
    } else if (c == ')') {
      if (depth <= 1) return {i, true};
      --depth;
      ++i;
    } else if (c == ';' || c == '#' || c == '`' || c == '\xEF') {
      return {i, true};
    } else if (c == '-' || c == '/') {
      if (i + 1 >= n || s[i + 1] == c || (c == '/' && s[i + 1] == '*')) return {i, true};
      ++i;
    } else {
      ++i;
    }
  }
  return {n, false};
}

// Runs the reference and both versions (the one for this processor and the one without AVX2) on
// a buffer of exactly the input's size, so that a read past its end is an error under the address
// sanitizer.
void expectSameRun(const std::string& input, std::int64_t depth) {
  const auto buffer = std::make_unique<char[]>(input.size() + 1);
  input.copy(buffer.get(), input.size());
  std::int64_t wantDepth = depth;
  const RowRunEnd want = referenceRun(input, wantDepth);
  for (auto* run : {&rowRun, &rowRunPortable}) {
    std::int64_t gotDepth = depth;
    const RowRunEnd got = run(buffer.get(), input.size(), gotDepth);
    const char* version = run == &rowRun ? "rowRun" : "rowRunPortable";
    EXPECT_EQ(got.length, want.length) << version << ", input «" << input << "», depth " << depth;
    EXPECT_EQ(got.stopped, want.stopped) << version << ", input «" << input << "», depth " << depth;
    EXPECT_EQ(gotDepth, wantDepth) << version << ", input «" << input << "», depth " << depth;
  }
}

std::string a(std::size_t n) { return std::string(n, 'a'); }
std::string backslashes(std::size_t n) { return std::string(n, '\\'); }

TEST(RowRun, MatchesTheByteRules) {
  const std::string row =
      "1,'John','Dubois','restore.shipping100@example.com','+1-555-8312','1362 Kungsgatan',"
      "'Franklin','FR','2024-06-28 13:18:06',9926.61,1,NULL";
  const std::string cases[] = {
      "",
      "a",
      row + ")",
      row + "),(" + row + ")",
      row,  // ends with the buffer
      // Parentheses: nested, closing the row, unbalanced.
      "1,(2,(3)),4)",
      "))))",
      "(((",
      // Stop bytes, outside and inside quotes.
      "1;2",
      "1#2",
      "1`2`",
      "1\xEF\xBB\xBF",
      "'a;b#c`d\xEF',1)",
      "\"a;b#c`d\xEF\",1)",
      // Dashes and slashes: comments, lone ones, at the buffer's end, inside quotes.
      "1--x",
      "1//x",
      "1/*x*/",
      "1-2/3-/-*/)",
      "-",
      "/",
      "1-",
      "1/",
      "'--//*/',2)",
      a(63) + "--",
      a(63) + "-",
      a(63) + "-a",
      a(63) + "/*",
      a(62) + "/*",
      a(64) + "-",
      a(127) + "/",
      // Quote kinds inside each other, doubled quotes, escapes.
      "'a\"b',\"c'd\",1)",
      "'it''s')",
      "'a\\'b')",
      "'a\\\\'b')",
      "\"a\\\"b\\\\\")",
      "\\'a',1)",   // a backslash outside quotes escapes nothing
      "1\\\\'a')",  //
      "1,'\\",      // backslash as the buffer's last byte
      // Quotes that the buffer does not close, rewound to their opening.
      "1,2,'abc",
      "1,(2),\"abc'",
      a(10) + "'" + a(200),
      a(70) + "'" + a(40) + "\\'",
      "'" + a(60) + "'" + a(10) + "\"" + a(100),
      // Escapes and quotes at block edges.
      "'" + a(61) + "\\'" + a(5) + "')",
      "'" + a(62) + "\\'" + a(5) + "')",
      "'" + a(63) + "\\'" + a(5) + "')",
      "'" + a(64) + "\\'" + a(5) + "')",
      "'" + a(60) + backslashes(3) + "'" + a(3) + "')",
      "'" + a(60) + backslashes(4) + "'" + a(3) + ")",
      "'" + a(61) + backslashes(5) + "''" + a(3) + "')",
      "'" + a(62) + backslashes(2) + "'" + a(3) + ")",
      "'" + a(62) + backslashes(3) + "'" + a(3) + "')",
      "'" + a(50) + backslashes(70) + "'" + a(3) + ")",
      "'" + a(50) + backslashes(71) + "'" + a(3) + "')",
      a(63) + "'" + a(3) + "')",
      a(63) + "\\'" + a(3) + "')",
      a(62) + "'\"" + a(3) + "\"')",
      a(63) + ")",
      a(64) + ")",
      a(65) + ")",
      "'" + a(62) + "')",
      // A quoted text over many blocks, with the other quote and parentheses in it.
      "'" + a(100) + "\"(" + a(200) + ")\\\\" + a(50) + "',(1))",
      "\"" + a(300) + "\\\"" + a(3) + "\")",
  };
  for (const std::string& input : cases) {
    for (std::int64_t depth : {1, 2, 3}) expectSameRun(input, depth);
  }
}

// Inputs drawn from the bytes that matter, in three mixes: one where quotes and the rest come
// often, one mostly plain, so that quoted texts and runs of plain bytes cross block edges, and one
// of long texts with escapes, whose quotes are blocks apart.
TEST(RowRun, MatchesTheByteRulesOnRandomInputs) {
  const std::string dense = "'\"\\()-/*;#` a,\xEF";
  const std::string sparse = "'\"\\()-/*;#`\xEF" + std::string(40, 'a') + std::string(8, ',');
  const std::string stringy = "'\"\\\\(),;" + std::string(250, 'a');
  std::mt19937_64 random(20240628);
  for (int round = 0; round < 300000; ++round) {
    const std::string& alphabet = round % 3 == 0 ? dense : round % 3 == 1 ? sparse : stringy;
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    const std::size_t longest = round % 3 == 2 ? 700 : 300;
    std::string input(std::uniform_int_distribution<std::size_t>(0, longest)(random), ' ');
    for (char& c : input) c = alphabet[pick(random)];
    expectSameRun(input, std::uniform_int_distribution<std::int64_t>(0, 4)(random));
    if (HasFailure()) break;
  }
}

}  // namespace
}  // namespace halvorix::test
