#include "core/sql/scanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testhelpers.h"
#include "tests/core/rooms.h"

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
       {"INSERT:INSERT", "WS: ", "LEX:INTO", "WS: ", "LEX:t", "WS: ", "VALUES:VALUES",
        "WS: ", "LB:(", "LEX:1", "COMMA:,", "STR:'it'", "STR:'s'", "COMMA:,", "STR:\"a\\\"b\"",
        "RB:)", "TERM:;", "EOF:"}},
      {"Insert", {"INSERT:Insert", "EOF:"}},
      {"values(", {"VALUES:values", "LB:(", "EOF:"}},
      {"VALUE", {"LEX:VALUE", "EOF:"}},
      {"\xC4\xB0NSERT", {"INSERT:\xC4\xB0NSERT", "EOF:"}},  // İ lower-cases to i
      // A quote always opens a quoted text, also right after a word.
      {"USE`db`;", {"USE:USE", "LEX:`db`", "TERM:;", "EOF:"}},
      {"`t`.`item#` x", {"LEX:`t`", "LEX:.", "LEX:`item#`", "WS: ", "LEX:x", "EOF:"}},
      {"a`-- x`b", {"LEX:a", "LEX:`-- x`", "LEX:b", "EOF:"}},
      // Inside grave accents a backslash is an ordinary character; a doubled accent stands for one.
      {"`dir\\` `a``b`", {"LEX:`dir\\`", "WS: ", "LEX:`a`", "LEX:`b`", "EOF:"}},
      {"USE `db`;", {"USE:USE", "WS: ", "LEX:`db`", "TERM:;", "EOF:"}},
      {"SET x = -1 - 2;",
       {"SET:SET", "WS: ", "LEX:x", "WS: ", "LEX:=", "WS: ", "LEX:-1", "WS: ", "LEX:-",
        "WS: ", "LEX:2", "TERM:;", "EOF:"}},
      // A comment glued to a word keeps its line feed, so the words stay apart.
      {"a#x\nb", {"LEX:a", "WS:\n", "LEX:b", "EOF:"}},
      {"x-- c\ny", {"LEX:x", "WS:\n", "LEX:y", "EOF:"}},
      {"a#x", {"LEX:a", "EOF:"}},
      // Only a comment after a blank takes its line feed along; any other byte before it keeps
      // the line feed, so the tokens on both sides never join.
      {"'a'#x\nb", {"STR:'a'", "WS:\n", "LEX:b", "EOF:"}},
      {"'Closed. '-- the shop\n'Open.'", {"STR:'Closed. '", "WS:\n", "STR:'Open.'", "EOF:"}},
      {"(1)-- c\n,", {"LB:(", "LEX:1", "RB:)", "WS:\n", "COMMA:,", "EOF:"}},
      // After «--» the comment stays: «--⏎» would be a comment of its own («5 ---- c⏎3» is 5 - -3).
      {"5 ---- c\n3;", {"LEX:5", "WS: ", "LEX:---- c\n3", "TERM:;", "EOF:"}},
      {"SELECT 1;-- note\r\nSELECT 2;",
       {"LEX:SELECT", "WS: ", "LEX:1", "TERM:;", "WS:\n", "LEX:SELECT", "WS: ", "LEX:2", "TERM:;",
        "EOF:"}},
      {"a -- c\n b", {"LEX:a", "WS:  ", "LEX:b", "EOF:"}},
      {"'-- x' # y\n;", {"STR:'-- x'", "WS: ", "TERM:;", "EOF:"}},
      {"# only a comment", {"EOF:"}},
      {"--\n-- x\n#y\nz", {"LEX:z", "EOF:"}},
      {"--\t1", {"EOF:"}},
      {"a--b", {"LEX:a--b", "EOF:"}},
      {"5-3", {"LEX:5-3", "EOF:"}},
      {"--x-", {"LEX:--x-", "EOF:"}},
      {"--", {"LEX:--", "EOF:"}},
      {"/*!40101 SET NAMES utf8 */;",
       {"LEX:/", "AST:*", "LEX:!40101", "WS: ", "SET:SET", "WS: ", "LEX:NAMES", "WS: ", "LEX:utf8",
        "WS: ", "AST:*", "LEX:/", "TERM:;", "EOF:"}},
      {"N'x'", {"LEX:N", "STR:'x'", "EOF:"}},
      {"a*b", {"LEX:a", "AST:*", "LEX:b", "EOF:"}},
      {"REPLACE(", {"REPLACE:REPLACE", "LB:(", "EOF:"}},
      {"x\r\n\ty", {"LEX:x", "WS:\r\n\t", "LEX:y", "EOF:"}},
      {"a\xEF\xBB\xBF"
       "b",
       {"LEX:a", "WS:\xEF\xBB\xBF", "LEX:b", "EOF:"}},
      {"\xEF\xBB\xBFSET", {"WS:\xEF\xBB\xBF", "SET:SET", "EOF:"}},
      {"'a\nb'", {"STR:'a\nb'", "EOF:"}},
      {"'a\\nb'", {"STR:'a\\nb'", "EOF:"}},
      {"'a\\'b'", {"STR:'a\\'b'", "EOF:"}},
      {"", {"EOF:"}},
      // Bytes that are not UTF-8 stay exactly as they were.
      {"\xE9t\xE9", {"LEX:\xE9t\xE9", "EOF:"}},
      {"'\xFF\xFE\x80'", {"STR:'\xFF\xFE\x80'", "EOF:"}},
      {"caf\xC3\xA9 \xF0\x9F\x98\x80", {"LEX:caf\xC3\xA9", "WS: ", "LEX:\xF0\x9F\x98\x80", "EOF:"}},
      // NUL is an ordinary character, in a word and in a string.
      {std::string("X\0Y", 3), {std::string("LEX:X\0Y", 7), "EOF:"}},
      {std::string("'a\0b';", 6), {std::string("STR:'a\0b'", 9), "TERM:;", "EOF:"}},
      // Block comments are kept and count as whitespace; comment marks inside mean nothing.
      {"a/* x # y -- z ; ' */b", {"LEX:a", "WS:/* x # y -- z ; ' */", "LEX:b", "EOF:"}},
      {"a /* c */ -- d\n b", {"LEX:a", "WS: /* c */  ", "LEX:b", "EOF:"}},
      {"/*+ hint */",
       {"LEX:/", "AST:*", "LEX:+", "WS: ", "LEX:hint", "WS: ", "AST:*", "LEX:/", "EOF:"}},
      {"/* open", {"WS:/* open", "EOF:"}},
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
  EXPECT_EQ(scanAll("'a\\\\'b'"), (V{"STR:'a\\\\'", "LEX:b"}));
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
  EXPECT_EQ(got, (V{"LEX:END", "TERM:$$", "WS: ", "LEX:a", "LEX:;", "LEX:b", "WS: ", "LEX:;",
                    "LEX:;", "WS: ", "LEX:$x", "TERM:$$", "EOF:"}));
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
       {"LEX:BEGIN", "WS: /* say hello */ ", "LEX:SELECT", "WS: ", "LEX:1", "LEX:;",
        "WS: ", "LEX:END", "TERM://"}},
      {"//", "a/b//", {"LEX:a/b", "TERM://"}},
      // A delimiter that begins with a byte of a multi-byte character: that byte elsewhere in a
      // word stays what it was («©» begins with C2 as «§» does).
      {"\xC2\xA7\xC2\xA7",
       "caf\xC2\xA9\xC2\xA7\xC2\xA7",
       {"LEX:caf\xC2\xA9", "TERM:\xC2\xA7\xC2\xA7"}},
      // A byte-order mark that does not begin the delimiter is whitespace.
      {"\xEF\xBB\xBF$",
       "x \xEF\xBB\xBF y\xEF\xBB\xBF$",
       {"LEX:x", "WS: \xEF\xBB\xBF ", "LEX:y", "TERM:\xEF\xBB\xBF$"}},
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
              (V{"SET:SET", "WS: ", "LEX:@a$bcdefgh", "WS: ", "LEX:=", "WS: ", "LEX:1", "TERM:$$"}))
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
      {&mysqlLexicon, "a#b\nc", {"LEX:a", "WS:\n", "LEX:c", "EOF:"}},  // dropped, but its line feed
      {&noHash, "a#b\nc", {"LEX:a#b", "WS:\n", "LEX:c", "EOF:"}},
      {&mysqlLexicon, "'a\\'b'", {"STR:'a\\'b'", "EOF:"}},
      {&noEscapes, "'a\\'b''", {"STR:'a\\'", "LEX:b", "STR:''", "EOF:"}},
      {&quotedNames, "\"a\\\"b", {"LEX:\"a\\\"", "LEX:b", "EOF:"}},
      {&mysqlLexicon,
       "/*!40101 x*/",
       {"LEX:/", "AST:*", "LEX:!40101", "WS: ", "LEX:x", "AST:*", "LEX:/", "EOF:"}},
      {&noExecutable, "/*!40101 x*/", {"WS:/*!40101 x*/", "EOF:"}},
  };
  for (const auto& c : cases) EXPECT_EQ(scanAll(c.input, nullptr, *c.lexicon), c.want) << c.input;
}

}  // namespace
}  // namespace halvorix::test
