// Parts for a tool that sends each file's text to the server as SQL, without the dialect's client
// (--for query-tool, adminer, phpmyadmin): PostgreSQL's COPY data as INSERT rows, psql's commands
// as SQL or refused, large objects as lo_put calls; and large objects cut within a write.

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "core/input/bytesource.h"
#include "core/sql/copyasinsert.h"
#include "core/sql/escapestrings.h"
#include "core/sql/parser.h"
#include "splitfixture.h"
#include "testhelpers.h"
#include "tests/core/rooms.h"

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
  EXPECT_EQ(
      partsWithoutClient(dump),
      (V{"Set:SET client_encoding = 'UTF8';\n", "Set:SET client_encoding = 'SQL_ASCII';\n",
         "InsertStart:INSERT INTO public.t (a, b) OVERRIDING SYSTEM VALUE VALUES\n",
         "InsertValue:('1','x'),", "InsertValue:\n('2',NULL);",
         "Query:INSERT INTO public.nocols DEFAULT VALUES;",
         "Query:\nINSERT INTO public.nocols DEFAULT VALUES;", "Query:BEGIN;\n",
         // A '…' with a backslash as E'…', which no tool reads otherwise.
         "Query:SELECT pg_catalog.lo_put('16385', 0, E'\\\\x0102');\n",
         "Query:SELECT pg_catalog.lo_put('16385', 2, E'\\\\x030405');\n", "Query:COMMIT;\n"}));
  // In runs, the same rows.
  V runs = partsWithoutClient(dump, Dialect::PostgreSQL, true);
  EXPECT_EQ(runs[3], "InsertValue:('1','x'),\n('2',NULL);");
}

// For a tool that cuts a file into statements at every «;» (Adminer), a statement with a «;» of
// its own comes between DELIMITER lines; others stay as they are.
TEST(WithoutClient, StatementsWithTheirOwnTerminatorGetDelimiterLines) {
  const std::string dump =
      "CREATE FUNCTION g(a int) RETURNS text LANGUAGE sql\nBEGIN ATOMIC\n SELECT 'x;';\n SELECT "
      "1;\nEND;\nCREATE RULE r AS ON INSERT TO t DO ( INSERT INTO u VALUES (1); DELETE FROM u; "
      ");\nSELECT 'a;b';\n";
  EXPECT_EQ(partsWithoutClient(dump, Dialect::PostgreSQL, false, true),
            (V{"Query:DELIMITER ;;\nCREATE FUNCTION g(a int) RETURNS text LANGUAGE sql\nBEGIN "
               "ATOMIC\n SELECT 'x;';\n SELECT 1;\nEND;;\nDELIMITER ;\n\n",
               "Query:DELIMITER ;;\nCREATE RULE r AS ON INSERT TO t DO ( INSERT INTO u VALUES "
               "(1); DELETE FROM u; );;\nDELIMITER ;\n\n",
               "Query:SELECT 'a;b';\n"}));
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

class WithoutClientSplit : public testing::SplitFixture {};

// A COPY block at a small maximum: every file holds whole INSERT statements with their head, no
// COPY data, and the rows of all files are the block's lines.
TEST_F(WithoutClientSplit, CopyRowsAreCutLikeInsertRows) {
  std::string lines;
  std::vector<std::string> rows;
  for (int i = 0; i < 200; ++i) {
    lines += std::to_string(i) + "\ttext\\twith a tab " + std::to_string(i) + "\n";
    rows.push_back("('" + std::to_string(i) + "','text\twith a tab " + std::to_string(i) + "')");
  }
  const std::string head = "INSERT INTO public.t (a, b) OVERRIDING SYSTEM VALUE VALUES\n";
  importTool = sql::ImportTool::QueryTool;
  for (const std::uint64_t max : {1200u, 4096u, 1u << 20}) {
    auto o = split(
        "--\n-- PostgreSQL database dump\n--\n\\restrict K\nSET x = 1;\n"
        "COPY public.t (a, b) FROM stdin;\n" +
            lines + "\\.\n\\unrestrict K\n",
        max);
    ASSERT_FALSE(o.doneErr) << o.doneErr->message();
    EXPECT_EQ(o.files.size() > 1, max < 4096u * 4) << max;
    std::vector<std::string> found;
    const std::regex row("\\('[0-9]+','[^']*'\\)");
    for (const std::string& f : o.files) {
      EXPECT_LE(f.size(), max);
      EXPECT_EQ(f.find('\\'), std::string::npos) << f;  // neither psql's commands nor «\.»
      const std::size_t at = f.find(head);
      ASSERT_NE(at, std::string::npos) << f;
      ASSERT_TRUE(f.ends_with(");\n")) << f;
      for (auto r = std::sregex_iterator(f.begin() + static_cast<std::ptrdiff_t>(at), f.end(), row);
           r != std::sregex_iterator(); ++r) {
        found.push_back(r->str());
      }
    }
    EXPECT_EQ(found, rows) << max;
  }
}

// A large object of 4.8 MB, written as pg_dump writes it (16 KiB a lowrite), at a maximum of
// 16 KiB: no file is over it, each write is cut where its file is full, and its bytes go on where
// the file before left them, for psql (lo_lseek64 after the object is opened again) and for a
// query tool (lo_put at the offset).
TEST_F(WithoutClientSplit, ALargeObjectIsCutWithinItsWrites) {
  std::string hex;
  for (int i = 0; i < 300 * 16384; ++i) hex += "0123456789abcdef"[(i * 7 + i / 13) % 16];
  hex += hex;  // two hex digits a byte
  std::string dump =
      "--\n-- PostgreSQL database dump\n--\n\nSET standard_conforming_strings = on;\n"
      "SELECT pg_catalog.lo_create('16385');\nBEGIN;\n\nSELECT pg_catalog.lo_open('16385', "
      "131072);\n";
  for (std::size_t at = 0; at < hex.size(); at += 32768) {
    dump += "SELECT pg_catalog.lowrite(0, '\\x" + hex.substr(at, 32768) + "');\n";
  }
  dump += "SELECT pg_catalog.lo_close(0);\n\nCOMMIT;\n";
  const std::regex lowrite("lowrite\\(0, '\\\\x([0-9a-f]*)'\\);");
  const std::regex seek("lo_lseek64\\(0, ([0-9]+), 0\\)");
  const std::regex put("lo_put\\('16385', ([0-9]+), E'\\\\\\\\x([0-9a-f]*)'\\);");
  for (const sql::ImportTool t : {sql::ImportTool::Client, sql::ImportTool::QueryTool}) {
    importTool = t;
    auto o = split(dump, 16384);
    ASSERT_FALSE(o.doneErr) << o.doneErr->message();
    EXPECT_TRUE(o.run->summary().oversized.empty());
    std::string written;
    for (std::size_t i = 0; i < o.files.size(); ++i) {
      const std::string& f = o.files[i];
      ASSERT_LE(f.size(), 16384u) << i;
      std::smatch m;
      if (t == sql::ImportTool::Client) {
        if (i > 0 && std::regex_search(f, m, seek)) {
          EXPECT_EQ(std::stoull(m[1]), written.size() / 2) << i;
        }
        for (auto w = std::sregex_iterator(f.begin(), f.end(), lowrite);
             w != std::sregex_iterator(); ++w) {
          written += (*w)[1];
        }
      } else {
        EXPECT_EQ(f.find("lowrite"), std::string::npos);
        for (auto w = std::sregex_iterator(f.begin(), f.end(), put); w != std::sregex_iterator();
             ++w) {
          EXPECT_EQ(std::stoull((*w)[1]), written.size() / 2);
          written += (*w)[2];
        }
      }
    }
    EXPECT_EQ(written.size(), hex.size());
    EXPECT_TRUE(written == hex);
    // Filled: not many more files than the bytes need.
    EXPECT_LT(o.files.size(), hex.size() / 16000 + 3);
  }
}

// A dump the tool cannot run leaves the error, named after the dump, and a tool named for
// another dialect is refused before anything is written.
TEST_F(WithoutClientSplit, WhatTheToolCannotRunIsTold) {
  importTool = sql::ImportTool::QueryTool;
  auto o = split("--\n-- PostgreSQL database dump\n--\nCREATE DATABASE shop;\n\\connect shop\n",
                 1 << 20);
  ASSERT_TRUE(o.doneErr);
  EXPECT_EQ(o.doneErr->code(), Errc::ToolCannotRun);
  EXPECT_TRUE(o.doneErr->message().starts_with(dir + "/dump.sql connects to another database"))
      << o.doneErr->message();

  o = split("CREATE TABLE t (a int);\n", 1 << 20);
  ASSERT_TRUE(o.splitErr);
  EXPECT_EQ(o.splitErr->code(), Errc::Usage);
  EXPECT_EQ(o.splitErr->message(), dir +
                                       "/dump.sql is a MySQL or MariaDB dump, which query-tool "
                                       "does not import: choose the tool that imports it");
}

// The readme speaks of the tool the parts are for: its steps, the boxes of a web tool, the
// database to import into, the files a «source» loads; pg_dumpall's set runs its first part
// without ON_ERROR_STOP, whatever the tool.
TEST_F(WithoutClientSplit, TheReadmeSpeaksOfTheChosenTool) {
  const std::string mysql = "USE shop;\nCREATE TABLE t (a int);\nsource extra.dump\n";
  const std::string postgresql = "--\n-- PostgreSQL database dump\n--\nCREATE TABLE t (a int);\n";
  const std::string cluster =
      "--\n-- PostgreSQL database cluster dump\n--\nCREATE ROLE postgres;\n\\connect shop\n";
  const struct {
    std::string dump;
    sql::ImportTool tool;
    std::optional<Dialect> dialect;
    std::vector<std::string> says;
  } cases[] = {
      {mysql,
       sql::ImportTool::Client,
       Dialect::MySQL,
       {"## Importing with the mariadb or mysql client", "import with no database selected",
        "read -rsp 'Password: ' MYSQL_PWD", "mariadb $db < \"$f\" || break",
        "further files with the client's `source`: extra.dump"}},
      {"CREATE TABLE t (a int);\n",
       sql::ImportTool::PhpMyAdmin,
       std::nullopt,
       {"## Importing with phpMyAdmin", "create an empty one",
        "Untick \"Enable foreign key checks\"", "up to dump_0.sql"}},
      {postgresql,
       sql::ImportTool::Adminer,
       std::nullopt,
       {"## Importing with Adminer", "System «PostgreSQL»", "Keep \"Stop on error\" ticked"}},
      {postgresql, sql::ImportTool::QueryTool, std::nullopt, {"run it whole"}},
      {cluster,
       sql::ImportTool::Client,
       Dialect::PostgreSQL,
       {"## Importing with psql", "start from any database", "read -rsp 'Password: ' PGPASSWORD",
        "if [ \"$f\" = dump_0.sql ]; then psql -X -d DATABASE -f \"$f\"; else psql -X -v "
        "ON_ERROR_STOP=1 -d DATABASE -f \"$f\" || break; fi",
        "an error pg_dumpall's manual expects"}},
      {cluster,
       sql::ImportTool::Client,
       std::nullopt,
       {"if [ \"$f\" = dump_0.sql ]; then psql -X -d YOUR_DATABASE -f \"$f\"; else psql -X -v "
        "ON_ERROR_STOP=1 -d YOUR_DATABASE -f \"$f\" || break; fi"}},
  };
  for (const auto& c : cases) {
    importTool = c.tool;
    toolDialect = c.dialect;
    auto o = split(c.dump, 1 << 20);
    ASSERT_FALSE(o.doneErr) << o.doneErr->message();
    auto readme = o.run->writeReadme("1 MB", "1.2.0");
    ASSERT_TRUE(readme);
    const std::string text = testing::readFile(*readme);
    for (const std::string& s : c.says)
      EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text;
  }
}

}  // namespace
}  // namespace halvorix::test
