#include "core/sql/scanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/core/rooms.h"
#include "tests/core/sql/partreaders.h"

namespace halvorix::test {
namespace {

using testing::scanAll;
using V = std::vector<std::string>;

struct ScanCase {
  std::string input;
  V want;
};

TEST(Scanner, Tokens) {
  const ScanCase cases[] = {
      {"INSERT INTO t VALUES (1,'it''s',\"a\\\"b\");",
       {"Insert:INSERT", "Whitespace: ", "Word:INTO", "Whitespace: ", "Word:t", "Whitespace: ",
        "Values:VALUES", "Whitespace: ", "OpenParen:(", "Word:1", "Comma:,", "String:'it'",
        "String:'s'", "Comma:,", "String:\"a\\\"b\"", "CloseParen:)", "Terminator:;", "Eof:"}},
      {"Insert", {"Insert:Insert", "Eof:"}},
      {"values(", {"Values:values", "OpenParen:(", "Eof:"}},
      {"VALUE", {"Word:VALUE", "Eof:"}},
      {"\xC4\xB0NSERT", {"Insert:\xC4\xB0NSERT", "Eof:"}},  // İ lower-cases to i
      // A quote always opens a quoted text, also right after a word.
      {"USE`db`;", {"Use:USE", "Word:`db`", "Terminator:;", "Eof:"}},
      {"`t`.`item#` x", {"Word:`t`", "Word:.", "Word:`item#`", "Whitespace: ", "Word:x", "Eof:"}},
      {"a`-- x`b", {"Word:a", "Word:`-- x`", "Word:b", "Eof:"}},
      // Inside grave accents a backslash is an ordinary character; a doubled accent stands for one.
      {"`dir\\` `a``b`", {"Word:`dir\\`", "Whitespace: ", "Word:`a`", "Word:`b`", "Eof:"}},
      {"USE `db`;", {"Use:USE", "Whitespace: ", "Word:`db`", "Terminator:;", "Eof:"}},
      {"SET x = -1 - 2;",
       {"Set:SET", "Whitespace: ", "Word:x", "Whitespace: ", "Word:=", "Whitespace: ", "Word:-1",
        "Whitespace: ", "Word:-", "Whitespace: ", "Word:2", "Terminator:;", "Eof:"}},
      // A comment glued to a word keeps its line feed, so the words stay apart.
      {"a#x\nb", {"Word:a", "Whitespace:\n", "Word:b", "Eof:"}},
      {"x-- c\ny", {"Word:x", "Whitespace:\n", "Word:y", "Eof:"}},
      {"a#x", {"Word:a", "Eof:"}},
      // Only a comment after a blank takes its line feed along; any other byte before it keeps
      // the line feed, so the tokens on both sides never join.
      {"'a'#x\nb", {"String:'a'", "Whitespace:\n", "Word:b", "Eof:"}},
      {"'Closed. '-- the shop\n'Open.'",
       {"String:'Closed. '", "Whitespace:\n", "String:'Open.'", "Eof:"}},
      {"(1)-- c\n,", {"OpenParen:(", "Word:1", "CloseParen:)", "Whitespace:\n", "Comma:,", "Eof:"}},
      // After «--» the comment stays: «--⏎» would be a comment of its own («5 ---- c⏎3» is 5 - -3).
      {"5 ---- c\n3;", {"Word:5", "Whitespace: ", "Word:---- c\n3", "Terminator:;", "Eof:"}},
      {"SELECT 1;-- note\r\nSELECT 2;",
       {"Word:SELECT", "Whitespace: ", "Word:1", "Terminator:;", "Whitespace:\n", "Word:SELECT",
        "Whitespace: ", "Word:2", "Terminator:;", "Eof:"}},
      {"a -- c\n b", {"Word:a", "Whitespace:  ", "Word:b", "Eof:"}},
      {"'-- x' # y\n;", {"String:'-- x'", "Whitespace: ", "Terminator:;", "Eof:"}},
      {"# only a comment", {"Eof:"}},
      {"--\n-- x\n#y\nz", {"Word:z", "Eof:"}},
      {"--\t1", {"Eof:"}},
      {"a--b", {"Word:a--b", "Eof:"}},
      {"5-3", {"Word:5-3", "Eof:"}},
      {"--x-", {"Word:--x-", "Eof:"}},
      {"--", {"Word:--", "Eof:"}},
      {"/*!40101 SET NAMES utf8 */;",
       {"Word:/", "Asterisk:*", "Word:!40101", "Whitespace: ", "Set:SET",
        "Whitespace: ", "Word:NAMES", "Whitespace: ", "Word:utf8", "Whitespace: ", "Asterisk:*",
        "Word:/", "Terminator:;", "Eof:"}},
      {"N'x'", {"Word:N", "String:'x'", "Eof:"}},
      {"a*b", {"Word:a", "Asterisk:*", "Word:b", "Eof:"}},
      {"REPLACE(", {"Replace:REPLACE", "OpenParen:(", "Eof:"}},
      {"x\r\n\ty", {"Word:x", "Whitespace:\r\n\t", "Word:y", "Eof:"}},
      {"a\xEF\xBB\xBF"
       "b",
       {"Word:a", "Whitespace:\xEF\xBB\xBF", "Word:b", "Eof:"}},
      {"\xEF\xBB\xBFSET", {"Whitespace:\xEF\xBB\xBF", "Set:SET", "Eof:"}},
      {"'a\nb'", {"String:'a\nb'", "Eof:"}},
      {"'a\\nb'", {"String:'a\\nb'", "Eof:"}},
      {"'a\\'b'", {"String:'a\\'b'", "Eof:"}},
      {"", {"Eof:"}},
      // Bytes that are not UTF-8 stay exactly as they were.
      {"\xE9t\xE9", {"Word:\xE9t\xE9", "Eof:"}},
      {"'\xFF\xFE\x80'", {"String:'\xFF\xFE\x80'", "Eof:"}},
      {"caf\xC3\xA9 \xF0\x9F\x98\x80",
       {"Word:caf\xC3\xA9", "Whitespace: ", "Word:\xF0\x9F\x98\x80", "Eof:"}},
      // NUL is an ordinary character, in a word and in a string.
      {std::string("X\0Y", 3), {std::string("Word:X\0Y", 8), "Eof:"}},
      {std::string("'a\0b';", 6), {std::string("String:'a\0b'", 12), "Terminator:;", "Eof:"}},
      // Block comments are kept and count as whitespace; comment marks inside mean nothing.
      {"a/* x # y -- z ; ' */b", {"Word:a", "Whitespace:/* x # y -- z ; ' */", "Word:b", "Eof:"}},
      {"a /* c */ -- d\n b", {"Word:a", "Whitespace: /* c */  ", "Word:b", "Eof:"}},
      {"/*+ hint */",
       {"Word:/", "Asterisk:*", "Word:+", "Whitespace: ", "Word:hint", "Whitespace: ", "Asterisk:*",
        "Word:/", "Eof:"}},
      {"/* open", {"Whitespace:/* open", "Eof:"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(scanAll(c.input), c.want) << "input: " << c.input;
  }
}

TEST(Scanner, UnterminatedQuotes) {
  const std::pair<std::string, std::string> cases[] = {
      {"'abc", "missing closing ' quote"},
      {"\"abc", "missing closing \" quote"},
      {"`abc", "missing closing ` quote"},
      {"'a\\\\'b'", "missing closing ' quote"},
      {"'ends with a backslash\\", "missing closing ' quote"},
  };
  for (const auto& [input, message] : cases) {
    std::string err;
    scanAll(input, &err);
    EXPECT_EQ(err, message) << input;
  }
  EXPECT_EQ(scanAll("'a\\\\'b'"), (V{"String:'a\\\\'", "Word:b"}));
}

TEST(Scanner, EOFRepeats) {
  input::StringByteSource src("a");
  Scanner s(src);
  EXPECT_EQ(s.scan().first.type, TokenType::Word);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(s.scan().first.type, TokenType::Eof);
}

TEST(Scanner, OtherDelimiter) {
  input::StringByteSource src("END$$ a;b ;; $x$$");
  Scanner s(src);
  s.setDelimiter("$$");
  V got;
  for (;;) {
    auto [t, err] = s.scan();
    ASSERT_FALSE(err);
    got.push_back(std::string(testing::typeName(t.type)) + ":" + t.literal);
    if (t.type == TokenType::Eof) break;
  }
  EXPECT_EQ(got, (V{"Word:END", "Terminator:$$", "Whitespace: ", "Word:a", "Word:;", "Word:b",
                    "Whitespace: ", "Word:;", "Word:;", "Whitespace: ", "Word:$x", "Terminator:$$",
                    "Eof:"}));
}

// Scans `input` under `delimiter`, with the byte source handing out `piece` bytes at a time.
V scanUnder(const std::string& delimiter, const std::string& input, std::size_t piece) {
  testing::PiecewiseByteSource src(input, piece);
  Scanner s(src);
  s.setDelimiter(delimiter);
  V got;
  for (int i = 0; i < 100000; ++i) {
    auto [t, err] = s.scan();
    if (err) return {err->message()};
    if (t.type == TokenType::Eof) break;
    if (t.literal.empty()) return {"an empty token: the scanner stands still"};
    got.push_back(std::string(testing::typeName(t.type)) + ":" + t.literal);
  }
  return got;
}

TEST(Scanner, DelimitersWhoseFirstByteMeansSomethingElse) {
  struct Case {
    std::string delimiter, input;
    V want;
  } cases[] = {
      // «/» of «//» may still open a block comment; it once made the scanner stand still.
      {"//",
       "BEGIN /* say hello */ SELECT 1; END//",
       {"Word:BEGIN", "Whitespace: /* say hello */ ", "Word:SELECT", "Whitespace: ", "Word:1",
        "Word:;", "Whitespace: ", "Word:END", "Terminator://"}},
      {"//", "a/b//", {"Word:a/b", "Terminator://"}},
      // A delimiter that begins with a byte of a multi-byte character: that byte elsewhere in a
      // word stays what it was («©» begins with C2 as «§» does).
      {"\xC2\xA7\xC2\xA7",
       "caf\xC2\xA9\xC2\xA7\xC2\xA7",
       {"Word:caf\xC2\xA9", "Terminator:\xC2\xA7\xC2\xA7"}},
      // A byte-order mark that does not begin the delimiter is whitespace.
      {"\xEF\xBB\xBF$",
       "x \xEF\xBB\xBF y\xEF\xBB\xBF$",
       {"Word:x", "Whitespace: \xEF\xBB\xBF ", "Word:y", "Terminator:\xEF\xBB\xBF$"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(scanUnder(c.delimiter, c.input, 1 << 20), c.want) << c.input;
  }
}

// A word that reaches the end of a read, with a delimiter whose first byte is a word byte: looking
// for the delimiter refills the buffer, and the byte at the edge must still be the input's.
TEST(Scanner, WordAtTheEdgeOfARead) {
  for (std::size_t piece = 1; piece <= 9; ++piece) {
    EXPECT_EQ(scanUnder("$$", "SET @a$bcdefgh = 1$$", piece),
              (V{"Set:SET", "Whitespace: ", "Word:@a$bcdefgh",
                 "Whitespace: ", "Word:=", "Whitespace: ", "Word:1", "Terminator:$$"}))
        << piece;
  }
}

// The scanner's byte classes come from the token table: every byte that forms a token alone is
// one, and every keyword scans as its keyword, in any letter case.
TEST(Scanner, TokenTablesAgreeWithTheScanner) {
  for (const Keyword& k : keywords) {
    const std::string word(k.word);
    EXPECT_EQ(scanAll(word)[0], std::string(testing::typeName(k.type)) + ":" + word);
    std::string upper = word;
    for (char& c : upper) c = static_cast<char>(c - ('a' - 'A'));
    EXPECT_EQ(scanAll(upper)[0], std::string(testing::typeName(k.type)) + ":" + upper);
  }
  int singles = 0;
  for (int c = 1; c < 0x80; ++c) {
    const TokenType type = singleTokenType(static_cast<unsigned char>(c));
    if (type == TokenType::Word) continue;
    ++singles;
    const std::string input(1, static_cast<char>(c));
    EXPECT_EQ(scanAll(input)[0], std::string(testing::typeName(type)) + ":" + input);
  }
  EXPECT_EQ(singles, 5);
}

// The scanner reads by the lexicon it is given, and by nothing else: a dialect's quotes, escapes
// and comment forms are its lexicon's.
TEST(Scanner, ReadsByItsLexicon) {
  Lexicon noHash = mysqlLexicon;
  noHash.hashComments = false;
  Lexicon noEscapes = mysqlLexicon;
  noEscapes.backslashEscapes = false;
  Lexicon quotedNames = mysqlLexicon;
  quotedNames.textQuotes = "'";
  quotedNames.nameQuotes = "\"`";
  Lexicon noExecutable = mysqlLexicon;
  noExecutable.executableComments = false;
  const struct {
    const Lexicon* lexicon;
    std::string input;
    V want;
  } cases[] = {
      {&mysqlLexicon,
       "a#b\nc",
       {"Word:a", "Whitespace:\n", "Word:c", "Eof:"}},  // dropped, but its line feed
      {&noHash, "a#b\nc", {"Word:a#b", "Whitespace:\n", "Word:c", "Eof:"}},
      {&mysqlLexicon, "'a\\'b'", {"String:'a\\'b'", "Eof:"}},
      {&noEscapes, "'a\\'b''", {"String:'a\\'", "Word:b", "String:''", "Eof:"}},
      {&quotedNames, "\"a\\\"b", {"Word:\"a\\\"", "Word:b", "Eof:"}},
      {&mysqlLexicon,
       "/*!40101 x*/",
       {"Word:/", "Asterisk:*", "Word:!40101", "Whitespace: ", "Word:x", "Asterisk:*", "Word:/",
        "Eof:"}},
      {&noExecutable, "/*!40101 x*/", {"Whitespace:/*!40101 x*/", "Eof:"}},
  };
  for (const auto& c : cases) EXPECT_EQ(scanAll(c.input, nullptr, *c.lexicon), c.want) << c.input;
}

}  // namespace
}  // namespace halvorix::test
