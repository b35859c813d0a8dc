#include "core/sql/parser.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/core/input/piecewisesource.h"
#include "tests/core/rooms.h"
#include "tests/core/sql/partreaders.h"
#include "tests/core/sql/referencerules.h"

namespace halvorix::test {
namespace {

using testing::parseAll;
using V = std::vector<std::string>;

struct ParseCase {
  std::string input;
  V want;
};

TEST(Parser, Parts) {
  const ParseCase cases[] = {
      {"INSERT INTO t VALUES (1,'a'),(2,'b');\n",
       {"InsertHead:INSERT INTO t VALUES ", "Row:(1,'a'),", "Row:(2,'b');", "End:\n"}},
      {"-- dump\n--\n\nSET NAMES utf8mb4;\nUSE db;\n\nINSERT INTO t (id,v) VALUES "
       "(1,'x'),\n(2,'y');"
       "\nSELECT 1;",
       {"Set:\nSET NAMES utf8mb4;\n", "Use:USE db;\n\n", "InsertHead:INSERT INTO t (id,v) VALUES ",
        "Row:(1,'x'),", "Row:\n(2,'y');", "Statement:\nSELECT 1;", "End:"}},
      {"INSERT INTO t VALUES (1) ,(2) ON DUPLICATE KEY UPDATE b = VALUES(b);\nSET x=1;",
       {"InsertHead:INSERT INTO t VALUES ", "Row:(1) ,", "Row:(2) ",
        "FinishingClause:ON DUPLICATE KEY UPDATE b = VALUES(b);\n", "Set:SET x=1;", "End:"}},
      {"INSERT INTO t VALUES\n(1),\n(2);\n\nINSERT INTO t VALUES\n(3);\n",
       {"InsertHead:INSERT INTO t VALUES\n", "Row:(1),", "Row:\n(2);",
        "InsertHead:\n\nINSERT INTO t VALUES\n", "Row:(3);", "End:\n"}},
      {"INSERT INTO t (a,b) VALUES (1,(2)),\n (3,'x)y') ;\nUSE db;\n",
       {"InsertHead:INSERT INTO t (a,b) VALUES ", "Row:(1,(2)),", "Row:\n (3,'x)y') ;",
        "Use:\nUSE db;\n", "End:"}},
      {"insert into t values(1),(2)",
       {"InsertHead:insert into t values", "Row:(1),", "Row:(2)", "End:"}},
      {"SELECT 1", {"Statement:SELECT 1", "End:"}},
      {"INSERT INTO t VALUES (1),(2) ON DUPLICATE KEY UPDATE c=1",
       {"InsertHead:INSERT INTO t VALUES ", "Row:(1),", "Row:(2) ",
        "FinishingClause:ON DUPLICATE KEY UPDATE c=1", "End:"}},
      {"INSERT INTO t SELECT * FROM s;\nREPLACE t VALUE (1);\n",
       {"InsertHead:INSERT INTO t SELECT * FROM s;\n", "InsertHead:REPLACE t VALUE (1);\n",
        "End:"}},
      {"INSERT INTO t SET a=1, b=2;", {"InsertHead:INSERT INTO t SET a=1, b=2;", "End:"}},
      {"  SELECT 1;\n\nSELECT 2 ;  \n",
       {"Statement:  SELECT 1;\n\n", "Statement:SELECT 2 ;  \n", "End:"}},
      {"INSERT INTO t VALUES (1), (2);   \n\nSELECT 1;",
       {"InsertHead:INSERT INTO t VALUES ", "Row:(1),", "Row: (2);", "Statement:   \n\nSELECT 1;",
        "End:"}},
      // Rows that do not read as rows: the statement is one part, as it stands.
      {"INSERT INTO t VALUES (1,2;\nSELECT 3;",
       {"Statement:INSERT INTO t VALUES (1,2;\n", "Statement:SELECT 3;", "End:"}},
      {"INSERT INTO t VALUES (1),(2)ON;\n",
       {"Statement:INSERT INTO t VALUES (1),(2)ON;\n", "End:"}},
      {"INSERT INTO t VALUES (1),(2) AS n ON DUPLICATE KEY UPDATE a = n.a;",
       {"InsertHead:INSERT INTO t VALUES ", "Row:(1),", "Row:(2) ",
        "FinishingClause:AS n ON DUPLICATE KEY UPDATE a = n.a;", "End:"}},
      {"INSERT INTO t VALUES (1),(2) AS new(a,b) ON DUPLICATE KEY UPDATE b = new.b;",
       {"InsertHead:INSERT INTO t VALUES ", "Row:(1),", "Row:(2) ",
        "FinishingClause:AS new(a,b) ON DUPLICATE KEY UPDATE b = new.b;", "End:"}},
      // A line comment inside a statement is its own: it stays, through its line feed.
      {"INSERT INTO t VALUES (1, 'Closed. '-- the shop\n'Open.');",
       {"InsertHead:INSERT INTO t VALUES ", "Row:(1, 'Closed. '-- the shop\n'Open.');", "End:"}},
      {"SET NAMES utf8;USE`db`;\n", {"Set:SET NAMES utf8;", "Use:USE`db`;\n", "End:"}},
      {"(SELECT 1) UNION (SELECT 2);\n", {"Statement:(SELECT 1) UNION (SELECT 2);\n", "End:"}},
      {" \n\t", {"End: \n\t"}},
      {"", {"End:"}},
      {"INSERT INTO t VALUES ('a;b'),('c');",
       {"InsertHead:INSERT INTO t VALUES ", "Row:('a;b'),", "Row:('c');", "End:"}},
      {"INSERT INTO t VALUES (1),\n-- c\n(2);",
       {"InsertHead:INSERT INTO t VALUES ", "Row:(1),", "Row:\n-- c\n(2);", "End:"}},
      {"REPLACE INTO t VALUES (1),(2);",
       {"InsertHead:REPLACE INTO t VALUES ", "Row:(1),", "Row:(2);", "End:"}},
      {"INSERT INTO t VALUES (1),(2);\nINSERT INTO t VALUES (3) ON DUPLICATE KEY UPDATE a=1;\n",
       {"InsertHead:INSERT INTO t VALUES ", "Row:(1),", "Row:(2);",
        "InsertHead:\nINSERT INTO t VALUES ", "Row:(3) ",
        "FinishingClause:ON DUPLICATE KEY UPDATE a=1;\n", "End:"}},
      {"SELECT 1;;SELECT 2;", {"Statement:SELECT 1;", "Statement:;SELECT 2;", "End:"}},
      {";", {"Statement:;", "End:"}},
      {"set autocommit=0;\nUSE db", {"Set:set autocommit=0;\n", "Use:USE db", "End:"}},
      {"INSERT INTO t VALUES (1),(2) ON;", {"Statement:INSERT INTO t VALUES (1),(2) ON;", "End:"}},
      // Also a comment glued to a word, or inside a value row.
      {"SELECT 1 AS x# c\nFROM dual;", {"Statement:SELECT 1 AS x# c\nFROM dual;", "End:"}},
      {"INSERT INTO t VALUES (1# c\n,'a'-- d\n),(2);",
       {"InsertHead:INSERT INTO t VALUES ", "Row:(1# c\n,'a'-- d\n),", "Row:(2);", "End:"}},
      // NUL is an ordinary character: it neither ends a part nor the input.
      {std::string("SELECT 1;\0SELECT 2;", 19),
       {"Statement:SELECT 1;", std::string("Statement:\0SELECT 2;", 20), "End:"}},
      {std::string("SELECT 'a\0b';", 13), {std::string("Statement:SELECT 'a\0b';", 23), "End:"}},
      // Invalid UTF-8 is kept byte for byte.
      {"INSERT INTO t VALUES ('\xFF\xC3'),('\xE9');",
       {"InsertHead:INSERT INTO t VALUES ", "Row:('\xFF\xC3'),", "Row:('\xE9');", "End:"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parseAll(c.input), c.want) << "input: " << c.input;
  }
}

TEST(Parser, DumpFormat) {
  const ParseCase cases[] = {
      // SET statements inside versioned comments are SET statements.
      {"/*!40101 SET NAMES utf8 */;\n/*!40000 ALTER TABLE `t` DISABLE KEYS */;\n"
       "/*M!100101 SET @x=1 */;\n",
       {"Set:/*!40101 SET NAMES utf8 */;\n",
        "Statement:/*!40000 ALTER TABLE `t` DISABLE KEYS */;\n", "Set:/*M!100101 SET @x=1 */;\n",
        "End:"}},
      // Block comments count as whitespace and keep their text; #, -- and ; inside are nothing.
      {"/* see #42 -- ; */ SET a=1;\nSELECT /* ; */ 1;",
       {"Set:/* see #42 -- ; */ SET a=1;\n", "Statement:SELECT /* ; */ 1;", "End:"}},
      // The sandbox line is a part of its own.
      {"/*M!999999\\- enable the sandbox mode */\n/*!40101 SET NAMES utf8mb4 */;\n",
       {"Sandbox:/*M!999999\\- enable the sandbox mode */\n",
        "Set:/*!40101 SET NAMES utf8mb4 */;\n", "End:"}},
      // Inside a statement the client runs its «\\-» and sends the rest of the line, a quoted
      // text too, as the statement's.
      {"INSERT INTO t VALUES /*M!999999\\- 'x;' */ (1);\nSELECT 2;\n",
       {"Statement:INSERT INTO t VALUES /*M!999999\\- 'x;' */ (1);", "Statement:\nSELECT 2;\n",
        "End:"}},
      // DELIMITER blocks: statements end at the delimiter; routines stay whole.
      {"DELIMITER ;;\nCREATE TRIGGER x BEFORE INSERT ON t FOR EACH ROW BEGIN SET a=1; END ;;\n"
       "DELIMITER ;\nSELECT 1;\n",
       {"Delimiter:DELIMITER ;;\n",
        "Statement:CREATE TRIGGER x BEFORE INSERT ON t FOR EACH ROW BEGIN SET a=1; END ;;\n",
        "Delimiter:DELIMITER ;\n", "Statement:SELECT 1;\n", "End:"}},
      {"delimiter $$\nCREATE PROCEDURE p() BEGIN\n  /* it's # 1 */ INSERT INTO t VALUES (1),(2);\n"
       "  -- done; really\n  SELECT ';$$';\nEND$$\n/*!50003 SET sql_mode = '' */ $$\n"
       "DELIMITER ;\nINSERT INTO t VALUES (3);",
       {"Delimiter:delimiter $$\n",
        "Statement:CREATE PROCEDURE p() BEGIN\n  /* it's # 1 */ INSERT INTO t VALUES (1),(2);\n"
        "  -- done; really\n  SELECT ';$$';\nEND$$\n",
        "Set:/*!50003 SET sql_mode = '' */ $$\n", "Delimiter:DELIMITER ;\n",
        "InsertHead:INSERT INTO t VALUES ", "Row:(3);", "End:"}},
      {"DELIMITER //\nINSERT INTO t VALUES (1),(2)//\n",
       {"Delimiter:DELIMITER //\n", "Statement:INSERT INTO t VALUES (1),(2)//\n", "End:"}},
      // Without a delimiter text, DELIMITER is an ordinary word.
      {"DELIMITER;\n", {"Statement:DELIMITER;\n", "End:"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parseAll(c.input), c.want) << "input: " << c.input;
  }
}

// A statement's bytes are its own, comments too: a routine's body must reach the server as the
// dump holds it, or the stored routine differs. Comments between statements still go.
TEST(Parser, CommentsInsideAStatementStay) {
  const ParseCase cases[] = {
      {"DELIMITER ;;\nCREATE FUNCTION f(a INT) RETURNS INT\nBEGIN\n  # the sum\n"
       "  DECLARE x INT; -- scratch\n  /* add */ SET x = a + 1;-- glued\n  RETURN x;\nEND ;;\n"
       "-- between\nDELIMITER ;\n",
       {"Delimiter:DELIMITER ;;\n",
        "Statement:CREATE FUNCTION f(a INT) RETURNS INT\nBEGIN\n  # the sum\n"
        "  DECLARE x INT; -- scratch\n  /* add */ SET x = a + 1;-- glued\n  RETURN x;\nEND ;;\n",
        "Delimiter:DELIMITER ;\n", "End:"}},
      {"CREATE TRIGGER t BEFORE INSERT ON a FOR EACH ROW -- check\nSET NEW.b = 1 # one\n;\n"
       "CREATE EVENT e ON SCHEDULE EVERY 1 DAY DO#daily\nDELETE FROM a;",
       {"Statement:CREATE TRIGGER t BEFORE INSERT ON a FOR EACH ROW -- check\nSET NEW.b = 1 # "
        "one\n;\n",
        "Statement:CREATE EVENT e ON SCHEDULE EVERY 1 DAY DO#daily\nDELETE FROM a;", "End:"}},
      // Before a statement and after its terminator a comment goes, with its line feed after a
      // blank; an INSERT head keeps one, and is read the same way again.
      {"-- head\nSELECT 1; -- after\n  # before\nINSERT # c\nINTO t VALUES (1);\n"
       "INSERT # c\nINTO t VALUES (2);",
       {"Statement:SELECT 1;   ", "InsertHead:INSERT # c\nINTO t VALUES ", "Row:(1);",
        "InsertHead:\nINSERT # c\nINTO t VALUES ", "Row:(2);", "End:"}},
      {"SET @a = 1 -- one\n, @b = 2;", {"Set:SET @a = 1 -- one\n, @b = 2;", "End:"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parseAll(c.input), c.want) << "input: " << c.input;
  }
}

TEST(Parser, ErrorsAndEnd) {
  std::string err;
  parseAll("SELECT 'a\n", &err);
  EXPECT_EQ(err, "missing closing ' quote");

  input::StringByteSource src("SELECT 1;");
  Scanner s(src);
  Parser p(s, Dialect::MySQL);
  EXPECT_EQ(p.parseNext().first.type, QueryPartType::Statement);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(p.parseNext().first.type, QueryPartType::End);
}

TEST(Parser, ReadFailureReachesParseNext) {
  for (const std::string text : {"SELECT 1;\nSELECT 2", "SELECT 1;\nSELECT '2", "SELECT 1;\n"}) {
    testing::PiecewiseByteSource src(text, text.size(), Error("read dump.sql: input/output error"));
    Scanner s(src);
    Parser p(s, Dialect::MySQL);
    MaybeError err;
    for (int i = 0; i < 4 && !err; ++i) {
      auto next = p.parseNext();
      err = next.second;
      ASSERT_TRUE(err || next.first.type != QueryPartType::End)
          << "read failure taken for the end: " << text;
    }
    ASSERT_TRUE(err) << text;
    EXPECT_EQ(err->message(), "read dump.sql: input/output error");
  }
}

TEST(Parser, terminateStatement) {
  const std::pair<std::string, std::string> cases[] = {
      {"(1,'a'),", "(1,'a');"}, {"(1) ,", "(1) ;"}, {"(2) ", "(2) "}, {"SELECT 1;", "SELECT 1;"}};
  for (const auto& [row, want] : cases) {
    const std::string input = "INSERT INTO t VALUES " + row + "(9)";
    input::StringByteSource src(input);
    Scanner s(src);
    Parser p(s, Dialect::MySQL);
    (void)p.parseNext();
    auto part = p.parseNext().first;
    if (row == "SELECT 1;") {
      part.clear();
      part.append(TokenType::Word, "SELECT");
      part.append(TokenType::Whitespace, " ");
      part.append(TokenType::Word, "1");
      part.append(TokenType::Terminator, ";");
    }
    part.terminateStatement();
    EXPECT_EQ(part.text(), want);
  }
}

// The texts of all parts, joined, are the input less the line comments between statements, byte for
// byte, as the fuzzer's reference reads it by the rules alone.
TEST(Parser, PartsGiveBackTheInputLessCommentsBetweenStatements) {
  std::mt19937 rng(20261215);
  // «USE db;;» keeps its delimiter («;» or «;;») on its line: a line of «USE db» alone is the
  // mysql client's command, which stands as it is, comments and all.
  const std::vector<std::string> pieces = {"INSERT INTO t VALUES ",
                                           "(1,'a;b')",
                                           ",",
                                           ";",
                                           "\n",
                                           "\r\n",
                                           " ",
                                           "\xEF\xBB\xBF",
                                           std::string("\0", 1),
                                           "\xFF",
                                           "\xC3",
                                           "\xE9",
                                           "caf\xC3\xA9",
                                           "'x\\'y'",
                                           "\"q\"",
                                           "`id`",
                                           "SET @a=1",
                                           "USE db;;",
                                           "(",
                                           ")",
                                           "ON DUPLICATE KEY UPDATE a=1",
                                           "/* c # ; */",
                                           "-x",
                                           "*",
                                           "DELIMITER ;;\n",
                                           "DELIMITER ;\n",
                                           "$$",
                                           "\xF0\x9F\x98\x80",
                                           "VALUES",
                                           "REPLACE"};
  const std::vector<std::string> comments = {"-- note\n", "# hash ; '\n", "--\t\n"};
  for (int round = 0; round < 300; ++round) {
    std::string input;
    const int n = static_cast<int>(rng() % 80);
    for (int i = 0; i < n; ++i) {
      if (rng() % 10 == 0) {
        // Most comments stand after a blank; some are glued to what stands before.
        input += (rng() % 4 == 0 ? "" : " ") + comments[rng() % comments.size()];
      } else {
        input += pieces[rng() % pieces.size()];
      }
    }
    std::string err;
    std::string joined;
    for (const auto& part : parseAll(input, &err)) joined += part.substr(part.find(':') + 1);
    if (!err.empty()) continue;  // an unterminated quote: nothing to compare
    EXPECT_EQ(joined, testing::lessLineCommentsBetweenStatements(
                          input, testing::commandLinesOf(testing::partsOf(input))))
        << "input: " << input;
  }
}

// The parser records what a SET statement assigns, so that no later room lexes its text again.
// The mysql client's commands end at the line's end where the client reads them as commands: at
// the start of a statement's first line, or in their short form, on a line without a delimiter.
TEST(Parser, ClientCommandLines) {
  const ParseCase cases[] = {
      {"use eq_f4\nCREATE TABLE u (a INT);\n",
       {"Use:use eq_f4\n", "Statement:CREATE TABLE u (a INT);\n", "End:"}},
      {"SELECT 1; -- note\n  USE `d b`\r\ncharset utf8mb4\n\\u x\n\\C latin1\nSELECT 2;\n",
       {"Statement:SELECT 1;   ", "Use:USE `d b`\r\n", "Set:charset utf8mb4\n", "Use:\\u x\n",
        "Set:\\C latin1\n", "Statement:SELECT 2;\n", "End:"}},
      {"source a.sql\nstatus\nexit\n",
       {"Statement:source a.sql\n", "Statement:status\n", "Statement:exit\n", "End:"}},
      // A delimiter on the line sends it to the server; so does «\\g».
      {"USE db;\nuse db; -- x\nuse a\\g\n",
       {"Use:USE db;\n", "Use:use db; ", "Use:use a\\g\n", "End:"}},
      // Not at a line's start, nor inside a statement; a command without an argument only alone.
      {"SELECT 1; use a\nSELECT 2;\nSELECT\nstatus;\nstatus now\n;\n/* c */ use b\n;\n",
       {"Statement:SELECT 1; ", "Use:use a\nSELECT 2;\n", "Statement:SELECT\nstatus;\n",
        "Statement:status now\n;\n/* c */ ", "Use:use b\n;\n", "End:"}},
      {"DELIMITER ;;\nuse a\nSELECT 1;;\n",
       {"Delimiter:DELIMITER ;;\n", "Use:use a\n", "Statement:SELECT 1;;\n", "End:"}},
      // At the end of the input, without a line feed.
      {"SELECT 1;\nuse last", {"Statement:SELECT 1;\n", "Use:use last", "End:"}},
      // A DELIMITER line between two rows stands between statements for the comments after it:
      // they are dropped, though the rows go on.
      {"INSERT INTO t VALUES (1),\nDELIMITER ;;\n# c\n(2);;\n",
       {"InsertHead:INSERT INTO t VALUES ", "Row:(1),", "Delimiter:\nDELIMITER ;;\n", "Row:(2);;",
        "End:\n"}},
  };
  for (const auto& c : cases) EXPECT_EQ(parseAll(c.input), c.want) << c.input;
  // SQLite's dumps have no such commands.
  EXPECT_EQ(parseAll("PRAGMA foreign_keys=OFF;\nBEGIN TRANSACTION;\nuse a\nCOMMIT;\n").back(),
            "End:");
  EXPECT_EQ(parseAll("PRAGMA foreign_keys=OFF;\nBEGIN TRANSACTION;\nuse a\nCOMMIT;\n")[2],
            "Use:use a\nCOMMIT;\n");
}

// The sql_mode that a SET statement sets, in any of its forms, makes the quote rules of the
// statements after it: under NO_BACKSLASH_ESCAPES a backslash is an ordinary byte, under
// ANSI_QUOTES "…" is a name without escapes. A mode saved in a variable comes back with it.
TEST(Parser, SqlModeSetsTheQuoteRules) {
  const ParseCase cases[] = {
      {"SET sql_mode = 'NO_BACKSLASH_ESCAPES';\nINSERT INTO t VALUES ('C:\\dir\\'),('x;');\n",
       {"Set:SET sql_mode = 'NO_BACKSLASH_ESCAPES';\n", "InsertHead:INSERT INTO t VALUES ",
        "Row:('C:\\dir\\'),", "Row:('x;');", "End:\n"}},
      {"/*!40101 SET @OLD_SQL_MODE=@@SQL_MODE, SQL_MODE='ANSI,NO_BACKSLASH_ESCAPES' */;\n"
       "SELECT 'a\\', \"b\\\";\n/*!40101 SET SQL_MODE=@OLD_SQL_MODE */;\nSELECT 'c\\';', 1;\n",
       {"Set:/*!40101 SET @OLD_SQL_MODE=@@SQL_MODE, SQL_MODE='ANSI,NO_BACKSLASH_ESCAPES' */;\n",
        "Statement:SELECT 'a\\', \"b\\\";\n", "Set:/*!40101 SET SQL_MODE=@OLD_SQL_MODE */;\n",
        "Statement:SELECT 'c\\';', 1;\n", "End:"}},
      // ANSI_QUOTES alone: "…" is a name, '…' keeps its escapes.
      {"SET @@SESSION.sql_mode := \"ANSI_QUOTES\";\nCREATE TABLE \"d\\\" (a int);\nSELECT "
       "'e\\';';\n"
       "SET LOCAL sql_mode = DEFAULT;\nSELECT \"f\\\";\";\n",
       {"Set:SET @@SESSION.sql_mode := \"ANSI_QUOTES\";\n",
        "Statement:CREATE TABLE \"d\\\" (a int);\n", "Statement:SELECT 'e\\';';\n",
        "Set:SET LOCAL sql_mode = DEFAULT;\n", "Statement:SELECT \"f\\\";\";\n", "End:"}},
      // A versioned comment's mark is «!» and a version of five or six digits or none: after other
      // digits, or a byte-order mark, the server reads no SET.
      {"/*! SET sql_mode='NO_BACKSLASH_ESCAPES' */;\nSELECT 'h\\';\n",
       {"Set:/*! SET sql_mode='NO_BACKSLASH_ESCAPES' */;\n", "Statement:SELECT 'h\\';\n", "End:"}},
      {"/*!40 SET sql_mode='NO_BACKSLASH_ESCAPES' */;\nSELECT 'i\\';';\n",
       {"Statement:/*!40 SET sql_mode='NO_BACKSLASH_ESCAPES' */;\n", "Statement:SELECT 'i\\';';\n",
        "End:"}},
      {"/*!40101\xEF\xBB\xBF SET sql_mode='NO_BACKSLASH_ESCAPES' */;\nSELECT 'j\\';';\n",
       {"Statement:/*!40101\xEF\xBB\xBF SET sql_mode='NO_BACKSLASH_ESCAPES' */;\n",
        "Statement:SELECT 'j\\';';\n", "End:"}},
      // A global mode is not the session's.
      {"SET GLOBAL sql_mode = 'NO_BACKSLASH_ESCAPES';\nSELECT 'g\\';';\n",
       {"Set:SET GLOBAL sql_mode = 'NO_BACKSLASH_ESCAPES';\n", "Statement:SELECT 'g\\';';\n",
        "End:"}},
  };
  for (const auto& c : cases) EXPECT_EQ(parseAll(c.input), c.want) << c.input;
  // A SET that the server rejects changes no mode: the statement after it keeps its escapes.
  for (const std::string set : {
           "SET,SQL_MODE='NO_BACKSLASH_ESCAPES';\n",
           "SET SQL_MODE='NO_BACKSLASH_ESCAPES',;\n",
           "SET NAMES utf8,,SQL_MODE='NO_BACKSLASH_ESCAPES';\n",
           "SET = 1, SQL_MODE='NO_BACKSLASH_ESCAPES';\n",
           "SET @a = , SQL_MODE='NO_BACKSLASH_ESCAPES';\n",
           "SET @a = (1)), SQL_MODE='NO_BACKSLASH_ESCAPES';\n",
           "SET SQL_MODE='NO_BACKSLASH_ESCAPES' 'ANSI_QUOTES';\n",
           "SET SQL_MODE='NO_BACKSLASH_ESCAPES' + 0;\n",
           "SET s/*!40101 SET @a=1, SQL_MODE='NO_BACKSLASH_ESCAPES' */;\n",
           "SET x, SQL_MODE='NO_BACKSLASH_ESCAPES';\n",
           "/*!40101 SET SQL_MODE='NO_BACKSLASH_ESCAPES';\n",
       }) {
    EXPECT_EQ(parseAll(set + "SELECT 'a\\';';\n"),
              (V{"Set:" + set, "Statement:SELECT 'a\\';';\n", "End:"}));
  }
  // Nor does one that stands after a row's «,», in an INSERT that the server rejects.
  const V afterRow = parseAll(
      "INSERT INTO t VALUES (0),\n/*!40101 SET SQL_MODE='NO_BACKSLASH_ESCAPES' */;\n"
      "SELECT 'a\\';';\n");
  ASSERT_GE(afterRow.size(), 2u);
  EXPECT_EQ(afterRow[afterRow.size() - 2], "Statement:SELECT 'a\\';';\n");
  // Rows read with runs read by the same rules.
  const std::string dump =
      "SET sql_mode='NO_BACKSLASH_ESCAPES';\nINSERT INTO t VALUES ('a\\'),('b\\'),('c');\n";
  MaybeError err;
  input::StringByteSource whole(dump), apart(dump);
  const std::vector<QueryPart> withRuns =
      testing::readParts(whole, &err, Dialect::MySQL, /*wholeRuns=*/true);
  ASSERT_FALSE(err);
  EXPECT_EQ(testing::runsProblem(withRuns, testing::readParts(apart, &err, Dialect::MySQL)), "");
}

// In a SQLite dump a trigger's body holds «;»: CREATE [TEMP] TRIGGER ends only at «; END;», as
// sqlite3_complete reads it; a CASE … END inside it ends nothing.
TEST(Parser, SqliteTriggersAreReadWhole) {
  const std::string head = "PRAGMA foreign_keys=OFF;\nBEGIN TRANSACTION;\n";
  const ParseCase cases[] = {
      {head + "CREATE TRIGGER t1 AFTER INSERT ON a BEGIN UPDATE b SET n = n + 1; SELECT "
              "RAISE(IGNORE); END;\nCOMMIT;\n",
       {"Statement:CREATE TRIGGER t1 AFTER INSERT ON a BEGIN UPDATE b SET n = n + 1; SELECT "
        "RAISE(IGNORE); END;\n",
        "Statement:COMMIT;\n"}},
      {head + "CREATE TEMP TRIGGER \"t;2\" BEFORE DELETE ON a BEGIN\n  SELECT CASE WHEN 1 THEN 2 "
              "END;\n  -- ; END\n  DELETE FROM b WHERE x = 'END;';\nend\n;\nCOMMIT;\n",
       {"Statement:CREATE TEMP TRIGGER \"t;2\" BEFORE DELETE ON a BEGIN\n  SELECT CASE WHEN 1 THEN "
        "2 "
        "END;\n  -- ; END\n  DELETE FROM b WHERE x = 'END;';\nend\n;\n",
        "Statement:COMMIT;\n"}},
      // Other statements end at their «;», CREATE TABLE included.
      {head + "CREATE TABLE trigger (a);\nINSERT INTO trigger VALUES(1);\nCOMMIT;\n",
       {"Statement:CREATE TABLE trigger (a);\n", "InsertHead:INSERT INTO trigger VALUES",
        "Row:(1);", "Statement:\nCOMMIT;\n"}},
  };
  for (const auto& c : cases) {
    V got = parseAll(c.input);
    ASSERT_GE(got.size(), 3u) << c.input;
    got.erase(got.begin(), got.begin() + 2);  // the PRAGMA and BEGIN
    got.pop_back();                           // End
    EXPECT_EQ(got, c.want) << c.input;
  }
  // In MySQL's dumps a trigger's body comes under another delimiter: «;» ends the statement.
  EXPECT_EQ(
      parseAll("CREATE TRIGGER t1 AFTER INSERT ON a FOR EACH ROW BEGIN SET @n = 1; END;\n")[0],
      "Statement:CREATE TRIGGER t1 AFTER INSERT ON a FOR EACH ROW BEGIN SET @n = 1; ");
}

TEST(Parser, SetAssignments) {
  const struct {
    std::string input;
    V want;  // «variable=value», or «variable» alone when there is no «=»
  } cases[] = {
      {"SET a=1;", {"a=1"}},
      {"set @x := 'a,b', @@SESSION.sql_mode = CONCAT(@y, ',x') ;\n",
       {"@x='a,b'", "@@SESSION.sql_mode=CONCAT(@y, ',x')"}},
      {"/*!40101 SET @OLD_AUTOCOMMIT=@@AUTOCOMMIT, @@AUTOCOMMIT=0 */;",
       {"@OLD_AUTOCOMMIT=@@AUTOCOMMIT", "@@AUTOCOMMIT=0"}},
      {"SET NAMES utf8mb4 COLLATE utf8mb4_bin;", {"NAMES utf8mb4 COLLATE utf8mb4_bin"}},
      {"SET `my=var` = 2, SESSION autocommit = 0;", {"`my=var`=2", "SESSION autocommit=0"}},
      {"SET @@GLOBAL.GTID_PURGED=/*!80000 '+'*/ 'abc:1-5';",
       {"@@GLOBAL.GTID_PURGED=/*!80000 '+'*/ 'abc:1-5'"}},
  };
  for (const auto& c : cases) {
    const std::vector<QueryPart> parts = testing::partsOf(c.input);
    ASSERT_EQ(parts.size(), 1u) << c.input;
    V got;
    for (const auto& a : parts[0].assignments) {
      got.push_back(std::string(parts[0].variable(a)) +
                    (a.hasValue ? "=" + std::string(parts[0].value(a)) : ""));
    }
    EXPECT_EQ(got, c.want) << c.input;
  }
}

// A dump of one-row statements repeats the same INSERT head before every row. However the heads
// around it differ (blanks, comments, column lists, clauses, another delimiter, a head across a
// read's edge), the dump gives the parts, the heads' tokens included, that it gives when it is read
// a byte at a time, where no read holds a whole head.
TEST(Parser, AStatementReadsTheSameAfterTheSameHead) {
  const std::vector<std::string> statements = {
      "INSERT INTO `t` VALUES (1,'a');\n",
      "INSERT INTO `t` VALUES (2,'b');\n",
      "INSERT INTO `t` VALUES  (3,'c');\n",
      "INSERT INTO `t` VALUES (4,'d');",
      "INSERT INTO `t` VALUES (5,'e');\n",
      "INSERT INTO `t` VALUES /* c */(6,'f');\n",
      "INSERT INTO `t` VALUES (7,'g'),(8,'h');\n",
      "INSERT INTO `t` VALUES (9,'i') ON DUPLICATE KEY UPDATE b=VALUES(b);\n",
      "INSERT INTO `t` VALUES (10,'j') AS new ON DUPLICATE KEY UPDATE b=new.b;\n",
      "INSERT INTO `t` VALUES (11,'k');\n",
      "INSERT INTO `u` VALUES (1);\n",
      "INSERT # a comment\nINTO `t` VALUES (12,'l');\n",
      "INSERT INTO `t` VALUES (13,'m');\n",
      "INSERT INTO `t` VALUES(14,'n');\n",
      "INSERT INTO `t` VALUES(15,'o') ;\n",
      "INSERT INTO `t` (a,b) VALUES (16,'p');\n",
      "INSERT INTO `t` (a,b) VALUES (17,'q');\n",
      "INSERT INTO `t` VALUES ('18');\n",
      "REPLACE INTO `t` VALUES (19,'r');\n",
      "INSERT INTO `t` SELECT * FROM u;\n",
      "INSERT INTO `t` VALUES (20,'s');\n",
      "DELIMITER ;;\nINSERT INTO `t` VALUES (21,'t');;\nDELIMITER ;\n",
      "INSERT INTO `t` VALUES (22,'u');\n",
      "SELECT 1;\n",
      "INSERT INTO `t` VALUES (23,'v');\n",
      "INSERT INTO `t` VALUES (24,'w')\n;\n",
      "INSERT INTO `t` VALUES (25,'x');\n",
  };
  const auto describe = [](const std::vector<QueryPart>& parts) {
    V out;
    for (const QueryPart& p : parts) {
      std::string d = std::string(testing::typeName(p.type)) + ":" + p.text() + " |";
      // A row's runs of bytes without tokens of their own end where a read ends: only the tokens
      // of the heads are the same however the dump is read.
      if (p.type != QueryPartType::InsertHead) {
        out.push_back(d);
        continue;
      }
      for (const auto& t : p.tokens) {
        d += " " + std::string(testing::typeName(t.type)) + "@" + std::to_string(t.begin) + "+" +
             std::to_string(t.size);
      }
      out.push_back(d);
    }
    return out;
  };
  // Enough rounds that heads stand across the edges of whole reads.
  std::string dump;
  while (dump.size() <= 2 * input::LookAheadBuffer::readBufferSize) {
    for (const std::string& statement : statements) dump += statement;
  }
  MaybeError err, byteErr;
  input::StringByteSource whole(dump);
  testing::PiecewiseByteSource bytes(dump, 1);
  EXPECT_EQ(describe(testing::readParts(whole, &err)),
            describe(testing::readParts(bytes, &byteErr)));
  EXPECT_FALSE(err);
  EXPECT_FALSE(byteErr);
}

// Every rule that looks ahead (a client command line to its end, «\.» after COPY data, a dollar
// quote's tag, a delimiter, a comment's opener) reads the same bytes wherever a read of the input
// ends: the parts of each input are the same with the end of the first read at every byte, and
// with reads of one byte each.
TEST(Parser, PartsDoNotDependOnWhereReadsEnd) {
  const std::string longName = "`shop_archive_of_the_year_2026_with_a_name_of_sixty_four_chars`";
  const struct {
    std::string input;
    Dialect dialect;
  } cases[] = {
      // Command lines longer than a few bytes of look-ahead, with a statement after them.
      {"USE " + longName + "\nINSERT INTO log VALUES (1);\nSELECT 2;\n", Dialect::MySQL},
      {"SELECT 1;\ncharset utf8mb4 -- and a remark long enough to pass sixty-four bytes\n"
       "INSERT INTO log VALUES (1);\n",
       Dialect::MySQL},
      {"\\u " + longName + " \\# and more\nINSERT INTO log VALUES (1);\n", Dialect::MySQL},
      // A delimiter (or «\g») far along the line sends it to the server.
      {"USE " + longName + " ; SELECT 1;\nINSERT INTO log VALUES (1);\n", Dialect::MySQL},
      {"use " + longName + longName + "\\g\nSELECT 1;\n", Dialect::MySQL},
      {"DELIMITER ;;\nuse " + longName + " ;;\nSELECT 1;;\n", Dialect::MySQL},
      {"DELIMITER " + longName + "\nSELECT 1;\n", Dialect::MySQL},
      {"SELECT $" + std::string(70, 'a') + "$ 1;\n", Dialect::PostgreSQL},
      {"COPY t (a) FROM stdin;\n\\.x" + std::string(70, 'b') + "\n\\.\nSELECT 1;\n",
       Dialect::PostgreSQL},
  };
  const auto describe = [](const std::vector<QueryPart>& parts) {
    V out;
    for (const QueryPart& p : parts) out.push_back(testing::typeName(p.type) + (":" + p.text()));
    return out;
  };
  for (const auto& c : cases) {
    MaybeError wholeErr;
    input::StringByteSource whole(c.input);
    const V want = describe(testing::readParts(whole, &wholeErr, c.dialect));
    ASSERT_FALSE(wholeErr) << c.input;
    for (std::size_t cut = 0; cut <= c.input.size(); ++cut) {
      MaybeError err;
      testing::CutByteSource src(c.input, cut);
      ASSERT_EQ(describe(testing::readParts(src, &err, c.dialect)), want)
          << "read to byte " << cut << " first, of:\n"
          << c.input;
    }
    testing::PiecewiseByteSource bytes(c.input, 1);
    EXPECT_EQ(describe(testing::readParts(bytes, nullptr, c.dialect)), want) << c.input;
  }
  // The first of them reads as the mysql client reads it.
  EXPECT_EQ(parseAll(cases[0].input)[0], "Use:USE " + longName + "\n");
  EXPECT_EQ(parseAll(cases[3].input)[0], "Use:USE " + longName + " ; ");
}

// With runs, the parser gives in one part what the read buffer holds whole: rows after a row's
// «,», and one-row statements after the same head. Cut by their ends, the runs give back the
// parts read without them, whatever stands between the rows or ends a run there.
TEST(Parser, RunsHoldThePartsTheyStandFor) {
  const std::string head = "INSERT INTO `t` VALUES ";
  const std::vector<std::string> statements = {
      head + "(1,'a'),(2,'b'),(3,'c');\n",
      head + "(4,'a'),\n(5,'b'),\r\n\t (6,'c');\n",
      head + "(7,'a'),(),((8)),(9,'x),(;'),(10,\"y)\",'\\\\'),(11,\"\"\"\");\n",
      head + "(12,'a'),(13,'b') ON DUPLICATE KEY UPDATE b=VALUES(b);\n",
      head + "(14,'a'),(15,'b') AS new ON DUPLICATE KEY UPDATE b=new.b;\n",
      head + "(16,'a'),(17,'b') ,(18,'c') ;\n",
      head + "(19,'a'),/* c */(20,'b'),-- c\n(21,'c'),# c\n(22,'d');\n",
      head + "(23,'a'),(24,`b`),(25,'c' /* c */),(26,'d'),(27,'e')",
      ";\n" + head + "(28,'a');\n",
      head + "(29,'a');\n",
      head + "(30,'a');\n",
      head + "(31,'a'),(32,'b');\n",
      head + "(33,'a');\n",
      "INSERT INTO `u` VALUES (1);\n",
      head + "(34,'a') ;\n",
      head + "(35,'a');\nSELECT 1;\n",
      "START TRANSACTION;\n" + head + "(36,'" + std::string(3000, 'x') + "'),(37,'a');\nCOMMIT;\n",
  };
  // Enough rounds that runs stand across the edges of whole reads.
  std::string dump;
  while (dump.size() <= 3 * input::LookAheadBuffer::readBufferSize) {
    for (const std::string& statement : statements) dump += statement;
  }
  MaybeError runsErr, apartErr;
  input::StringByteSource withRuns(dump), apart(dump);
  const auto runs = testing::readParts(withRuns, &runsErr, Dialect::MySQL, true);
  const auto parts = testing::readParts(apart, &apartErr, Dialect::MySQL, false);
  EXPECT_EQ(testing::runsProblem(runs, parts), "");
  EXPECT_FALSE(runsErr);
  EXPECT_FALSE(apartErr);
  std::size_t rowRuns = 0, statementRuns = 0;
  for (const QueryPart& p : runs) {
    if (p.runEnds.empty()) continue;
    ++(p.type == QueryPartType::Row ? rowRuns : statementRuns);
  }
  EXPECT_GT(rowRuns, 100u);
  EXPECT_GT(statementRuns, 50u);
}

}  // namespace
}  // namespace halvorix::test
