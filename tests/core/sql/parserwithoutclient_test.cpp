// Parts for a tool that sends each file's text to the server as SQL, without the dialect's client
// (--for query-tool, adminer, phpmyadmin): PostgreSQL's COPY data as INSERT rows, psql's commands
// as SQL or refused, large objects as lo_put calls.

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "core/input/bytesource.h"
#include "core/sql/copyasinsert.h"
#include "core/sql/escapestrings.h"
#include "core/sql/parser.h"
#include "tests/core/rooms.h"
#include "tests/core/sql/partreaders.h"

namespace halvorix::test {
namespace {

using V = std::vector<std::string>;

// Every part of `input` as «Type:text», read for a tool without the client; the reader's error at
// the end as «error:message».
V partsWithoutClient(const std::string& input, Dialect dialect = Dialect::PostgreSQL,
                     bool wholeRuns = false, bool toolCutsStatements = false) {
  input::StringByteSource src(input);
  Scanner s(src);
  Parser p(s, dialect);
  p.setWholeRuns(wholeRuns);
  p.setWithoutClient(true);
  p.setToolCutsStatements(toolCutsStatements);
  V out;
  for (;;) {
    QueryPart part;
    if (auto err = p.parseNext(part)) {
      out.push_back("error:" + err->message());
      break;
    }
    if (part.type == QueryPartType::End) break;
    // Each token's span lies in the text, in order, and the text is theirs joined.
    std::size_t at = 0;
    for (const QueryPart::TokenSpan& t : part.tokens) {
      EXPECT_EQ(t.begin, at) << part.text();
      at = t.begin + t.size;
    }
    EXPECT_EQ(at, part.size()) << part.text();
    out.push_back(std::string(testing::typeName(part.type)) + ":" + part.text());
  }
  return out;
}

// A line of COPY's text format as the row of an INSERT.
TEST(CopyAsInsert, DecodesTheTextFormatIntoLiterals) {
  const struct {
    std::string line;
    std::string row;
  } cases[] = {
      {"1\tplain text\t", "('1','plain text','')"},
      {"", "('')"},  // one empty text: a table without columns has no column list
      {"\\N\t\\N", "(NULL,NULL)"},
      // \N is NULL only as the whole field; elsewhere «\N» is an escaped N.
      {"a\\N\t\\Nb\t\\\\N", "('aN','Nb',E'\\\\N')"},
      {"it's", "('it''s')"},
      {"tab\\there\\nline\\rcr\\b\\f\\v", "('tab\there\nline\rcr\b\f\v')"},
      // A backslash: E'…' with it doubled, which reads the same under either
      // standard_conforming_strings.
      {"\\\\x0102ff\tback\\\\slash'q", "(E'\\\\x0102ff',E'back\\\\slash''q')"},
      {"\\101\\0601\\1\\x41\\x4a2\\xg", "('A01\001AJ2xg')"},
      {"{\"a,b\",\"q\\\\\"uote\",NULL}\t(1,\"x y\")\t[1,5)",
       "(E'{\"a,b\",\"q\\\\\"uote\",NULL}','(1,\"x y\")','[1,5)')"},
      {"\\.\\;\\ü", "('.;ü')"},
      {"trailing\\", "(E'trailing\\\\')"},
  };
  for (const auto& c : cases) {
    std::string row;
    sql::CopyAsInsert::appendRow(c.line, row);
    EXPECT_EQ(row, c.row) << c.line;
  }
}

// The parts: COPY's head as an INSERT's, its lines as rows ending with «,» and the last with «;»;
// a COPY without rows left out, one without columns a statement per line; psql's commands as SQL
// or left out; a large object's calls as lo_put calls.
TEST(WithoutClient, PsqlsCommandsCopyDataAndLargeObjectsAsSql) {
  const std::string dump =
      "\\restrict KEY7\nSET client_encoding = 'UTF8';\n\\encoding SQL_ASCII\n"
      "COPY public.t (a, b) FROM stdin;\n1\tx\n2\t\\N\n\\.\n"
      "COPY public.empty (a) FROM stdin;\n\\.\n"
      "COPY public.nocols  FROM stdin;\n\n\n\\.\n"
      "BEGIN;\nSELECT pg_catalog.lo_open('16385', 131072);\n"
      "SELECT pg_catalog.lowrite(0, '\\x0102');\nSELECT pg_catalog.lowrite(0, '\\x030405');\n"
      "SELECT pg_catalog.lo_close(0);\nCOMMIT;\n\\unrestrict KEY7\n";
  EXPECT_EQ(partsWithoutClient(dump),
            (V{"Set:SET client_encoding = 'UTF8';\n", "Set:SET client_encoding = 'SQL_ASCII';\n",
               "InsertHead:INSERT INTO public.t (a, b) OVERRIDING SYSTEM VALUE VALUES\n",
               "Row:('1','x'),", "Row:\n('2',NULL);",
               "Statement:INSERT INTO public.nocols DEFAULT VALUES;",
               "Statement:\nINSERT INTO public.nocols DEFAULT VALUES;", "Statement:BEGIN;\n",
               // A '…' with a backslash as E'…', which no tool reads otherwise.
               "Statement:SELECT pg_catalog.lo_put('16385', 0, E'\\\\x0102');\n",
               "Statement:SELECT pg_catalog.lo_put('16385', 2, E'\\\\x030405');\n",
               "Statement:COMMIT;\n"}));
  // In runs, the same rows.
  V runs = partsWithoutClient(dump, Dialect::PostgreSQL, true);
  EXPECT_EQ(runs[3], "Row:('1','x'),\n('2',NULL);");
}

// For a tool that cuts a file into statements at every «;» (Adminer), a statement with a «;» of
// its own comes between DELIMITER lines; others stay as they are.
TEST(WithoutClient, StatementsWithTheirOwnTerminatorGetDelimiterLines) {
  const std::string dump =
      "CREATE FUNCTION g(a int) RETURNS text LANGUAGE sql\nBEGIN ATOMIC\n SELECT 'x;';\n SELECT "
      "1;\nEND;\nCREATE RULE r AS ON INSERT TO t DO ( INSERT INTO u VALUES (1); DELETE FROM u; "
      ");\nSELECT 'a;b';\n";
  EXPECT_EQ(partsWithoutClient(dump, Dialect::PostgreSQL, false, true),
            (V{"Statement:DELIMITER ;;\nCREATE FUNCTION g(a int) RETURNS text LANGUAGE sql\nBEGIN "
               "ATOMIC\n SELECT 'x;';\n SELECT 1;\nEND;;\nDELIMITER ;\n\n",
               "Statement:DELIMITER ;;\nCREATE RULE r AS ON INSERT TO t DO ( INSERT INTO u VALUES "
               "(1); DELETE FROM u; );;\nDELIMITER ;\n\n",
               "Statement:SELECT 'a;b';\n"}));
}

// What SQL cannot say is refused with the way out, and so is what only the client reads.
TEST(WithoutClient, RefusesWhatOnlyTheClientRuns) {
  const struct {
    std::string dump;
    Dialect dialect;
    std::string error;
  } cases[] = {
      {"CREATE DATABASE shop;\n\\connect shop\nSELECT 1;\n", Dialect::PostgreSQL,
       "error:connects to another database («\\connect shop»), which a tool that sends SQL cannot "
       "do: split a dump of one database (pg_dump without --create; of a pg_dumpall cluster, a "
       "pg_dump of each database), or split it for psql"},
      {"\\set ON_ERROR_STOP on\n", Dialect::PostgreSQL,
       "error:holds psql's command «\\set ON_ERROR_STOP on», which only psql runs: split it for "
       "psql"},
      {"COPY t (a) FROM stdin WITH (FORMAT csv);\n1\n\\.\n", Dialect::PostgreSQL,
       "error:holds COPY data in CSV or binary form («COPY t (a) FROM stdin WITH (FORMAT csv);»), "
       "which only psql reads: dump it in pg_dump's plain form, or split it for psql"},
      {"COPY t (a) FROM stdin DELIMITER ',';\n1\n\\.\n", Dialect::PostgreSQL,
       "error:holds a COPY with options («COPY t (a) FROM stdin DELIMITER ',';») whose data only "
       "psql reads: dump it without them, or split it for psql"},
      {"CREATE TABLE t (a int);\nsource load_departments.dump\n", Dialect::MySQL,
       "error:loads a file with the client's «source load_departments.dump», which a tool that "
       "imports files one by one cannot run: dump the database with its data instead, or split it "
       "for the mysql client and keep that file beside the parts"},
  };
  for (const auto& c : cases) {
    const V parts = partsWithoutClient(c.dump, c.dialect);
    ASSERT_FALSE(parts.empty()) << c.dump;
    EXPECT_EQ(parts.back(), c.error) << c.dump;
  }
}

// While standard_conforming_strings is off, a '…' with a backslash becomes E'…': a tool that sends
// a file as one query parses all of it before the file's own SET runs. The spans move with it.
TEST(WithoutClient, EscapedTextsGetTheirPrefix) {
  const struct {
    bool escapes;  // standard_conforming_strings off
    std::string text;
    std::string written;
  } cases[] = {
      {true, "INSERT INTO t VALUES (1, 'a\\\\b', 'plain', 'c''\\'d');",
       "INSERT INTO t VALUES (1, E'a\\\\b', 'plain', E'c''\\'d');"},
      // Where a backslash is an ordinary byte it is doubled: «'ü; \'» ends with one.
      {false, "SELECT 'ü; \\', 'a\\b''c', '\\x01';",
       "SELECT E'ü; \\\\', E'a\\\\b''c', E'\\\\x01';"},
      // Prefixed texts, quoted names, dollar quotes and comments stay.
      {true,
       "SELECT E'x\\\\', B'01', \"n'\\\\\", $f$ '\\\\' $f$, $1 -- '\\\\'\n /* '\\\\' */ 'y\\\\';",
       "SELECT E'x\\\\', B'01', \"n'\\\\\", $f$ '\\\\' $f$, $1 -- '\\\\'\n /* '\\\\' */ E'y\\\\';"},
  };
  for (const auto& c : cases) {
    input::StringByteSource src(c.text);
    Scanner s(src, rulesOf(Dialect::PostgreSQL).lexicon);
    s.setBackslashEscapes(c.escapes);
    s.setKeepComments(true);
    QueryPart part;
    for (;;) {
      const std::size_t begin = part.size();
      TokenType t;
      ASSERT_FALSE(s.scanAppend(part.text(), t));
      if (t == TokenType::Eof) break;
      part.addToken(t, begin);
    }
    const std::vector<std::string> before = [&] {
      std::vector<std::string> l;
      for (std::size_t i = 0; i < part.tokens.size(); ++i) l.emplace_back(part.literal(i));
      return l;
    }();
    sql::writeEscapeStrings(part, c.escapes);
    EXPECT_EQ(part.text(), c.written);
    // Every token as it was, but for the «E» its text gained.
    for (std::size_t i = 0; i < part.tokens.size(); ++i) {
      const std::string_view now = part.literal(i);
      if (c.escapes) {
        EXPECT_TRUE(now == before[i] || now == "E" + before[i]) << now;
      }
    }
  }
}

}  // namespace
}  // namespace halvorix::test
