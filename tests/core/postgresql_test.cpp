// PostgreSQL's plain dumps (pg_dump, pg_dumpall): read by psql's rules, and split into parts that
// each run alone in their own psql session.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/input/bytesource.h"
#include "core/sql/dialect.h"
#include "core/sql/parser.h"
#include "splitfixture.h"
#include "testhelpers.h"
#include "tests/core/rooms.h"

namespace halvorix::test {
namespace {

using V = std::vector<std::string>;

// Every part of `input` read as PostgreSQL's, as «Type:text», without the final EOFParse; the
// reader's error, if any, at the end as «error:message».
V psqlParts(const std::string& input) {
  input::StringByteSource src(input);
  MaybeError err;
  std::vector<QueryPart> parts = testing::readParts(src, &err, Dialect::PostgreSQL);
  V out;
  for (const QueryPart& p : parts) {
    if (p.type == QueryPartType::End) break;
    out.push_back(std::string(testing::typeName(p.type)) + ":" + p.text());
  }
  if (err) out.push_back("error:" + err->message());
  return out;
}

// Where psql ends a statement: «;» in quotes, dollar quotes, comments, parentheses or a routine's
// BEGIN ATOMIC body ends nothing.
TEST(PostgreSQLReading, StatementsEndWherePsqlEndsThem) {
  const struct {
    std::string input;
    V parts;
  } cases[] = {
      // Dollar quotes, nested tags, and a «$» that opens none.
      {"CREATE FUNCTION f() AS $_$ SELECT $q$;$$ nested $$;$q$ || a::text; $_$;\nSELECT 1;",
       {"Query:CREATE FUNCTION f() AS $_$ SELECT $q$;$$ nested $$;$q$ || a::text; $_$;\n",
        "Query:SELECT 1;"}},
      {"SELECT a$b$c, $1 FROM \"x$y$\";\nSELECT $$;$$;",
       {"Query:SELECT a$b$c, $1 FROM \"x$y$\";\n", "Query:SELECT $$;$$;"}},
      {"SELECT 1 =$t$;$t$;", {"Query:SELECT 1 =$t$;$t$;"}},
      // BEGIN ATOMIC, with a CASE … END inside, in CREATE [OR REPLACE] FUNCTION or PROCEDURE.
      {"CREATE OR REPLACE FUNCTION g(a int) RETURNS text LANGUAGE sql\nBEGIN ATOMIC\n"
       " SELECT CASE WHEN a > 0 THEN 'pos;' ELSE 'neg;' END;\n SELECT 1;\nEND;\nSELECT 2;",
       {"Query:CREATE OR REPLACE FUNCTION g(a int) RETURNS text LANGUAGE sql\nBEGIN ATOMIC\n"
        " SELECT CASE WHEN a > 0 THEN 'pos;' ELSE 'neg;' END;\n SELECT 1;\nEND;\n",
        "Query:SELECT 2;"}},
      // Outside a routine BEGIN is a transaction's.
      {"BEGIN;\nSELECT CASE WHEN true THEN 1 END;\nCOMMIT;",
       {"Query:BEGIN;\n", "Query:SELECT CASE WHEN true THEN 1 END;\n", "Query:COMMIT;"}},
      // A rule's actions in parentheses.
      {"CREATE RULE r AS ON INSERT TO t DO ( INSERT INTO u VALUES (1); DELETE FROM u; );\nSELECT "
       "1;",
       {"Query:CREATE RULE r AS ON INSERT TO t DO ( INSERT INTO u VALUES (1); DELETE FROM u; );\n",
        "Query:SELECT 1;"}},
      // A standard string ending in a backslash, an escape string, «''» doubled.
      {"CREATE TABLE t (d text DEFAULT 'it''s; \\'::text);\nSELECT E'a\\';b', e'\\\\';\nSELECT 1;",
       {"Query:CREATE TABLE t (d text DEFAULT 'it''s; \\'::text);\n",
        "Query:SELECT E'a\\';b', e'\\\\';\n", "Query:SELECT 1;"}},
      // Comments: «--» without a blank after it, nesting block comments; «#» is an operator.
      {"SELECT 1 --;x\n;SELECT 2 /* a /* ; */ ; */ # 3;\n",
       {"Query:SELECT 1 --;x\n;", "Query:SELECT 2 /* a /* ; */ ; */ # 3;\n"}},
      // With standard_conforming_strings off a backslash escapes in every '…', from the
      // statement after on, until it is on again.
      {"SET standard_conforming_strings = off;\nSELECT 'a\\';b';\nSET standard_conforming_strings "
       "TO 'on';\nSELECT 'c\\';\n",
       {"Set:SET standard_conforming_strings = off;\n", "Query:SELECT 'a\\';b';\n",
        "Set:SET standard_conforming_strings TO 'on';\n", "Query:SELECT 'c\\';\n"}},
      // psql's commands, one line each; SET, RESET and set_config are session settings.
      {"\\restrict K1\nSELECT pg_catalog.set_config('search_path', '', false);\n\\unrestrict K1\n"
       "\\encoding SQL_ASCII\n\\connect -reuse-previous=on \"dbname='x;y'\"\nRESET ROLE;\n\\pset "
       "x\n",
       {"Restrict:\\restrict K1\n", "Set:SELECT pg_catalog.set_config('search_path', '', false);\n",
        "Unrestrict:\\unrestrict K1\n", "Encoding:\\encoding SQL_ASCII\n",
        "Connect:\\connect -reuse-previous=on \"dbname='x;y'\"\n", "Set:RESET ROLE;\n",
        "Query:\\pset x\n"}},
      // A dump cut short inside a dollar quote.
      {"SELECT 1;\nCREATE FUNCTION f() AS $_$ SELECT;",
       {"Query:SELECT 1;\n", "error:missing closing $_$ quote"}},
  };
  for (const auto& c : cases) EXPECT_EQ(psqlParts(c.input), c.parts) << c.input;
}

// COPY … FROM stdin: the statement through its line, then a row per line (a blank line too),
// the last with the line «\.»; data is never read as SQL.
TEST(PostgreSQLReading, CopyDataComesLineByLine) {
  const struct {
    std::string input;
    V parts;
  } cases[] = {
      {"COPY public.\"x$y$\" (delimiter, go) FROM stdin;\nDELIMITER ;;\t$tag$ 'x\n\n\\\\.\n\\.\n"
       "SELECT 1;",
       {"InsertStart:COPY public.\"x$y$\" (delimiter, go) FROM stdin;\n",
        "InsertValue:DELIMITER ;;\t$tag$ 'x\n", "InsertValue:\n", "InsertValue:\\\\.\n\\.\n",
        "Query:SELECT 1;"}},
      // An empty block, and the line ends of a CRLF dump.
      {"COPY t (a) FROM STDIN;\n\\.\r\nCOPY u  FROM stdin;\r\n\r\n\\.\r\n",
       {"Query:COPY t (a) FROM STDIN;\n\\.\r\n", "InsertStart:COPY u  FROM stdin;\r\n",
        "InsertValue:\r\n\\.\r\n"}},
      // CRLF rows that an LF «\.» ends.
      {"COPY u (a) FROM stdin;\r\n1\r\n\\.\nSELECT 1;",
       {"InsertStart:COPY u (a) FROM stdin;\r\n", "InsertValue:1\r\n\\.\n", "Query:SELECT 1;"}},
      // CSV may hold a row over lines: its data stays with its statement. COPY from a file has
      // none.
      {"COPY t FROM stdin WITH (FORMAT csv, HEADER);\na,b\n\"1\n2\",3\n\\.\nCOPY t FROM '/f';\n",
       {"Query:COPY t FROM stdin WITH (FORMAT csv, HEADER);\na,b\n\"1\n2\",3\n\\.\n",
        "Query:COPY t FROM '/f';\n"}},
      // Cut short inside the data: the rows before stay rows, a line cut short is none.
      {"COPY t (a) FROM stdin;\n1\n2",
       {"InsertStart:COPY t (a) FROM stdin;\n", "InsertValue:1\n", "Query:2"}},
      // psql's commands that send the statement end it, with the rest of their line.
      {"SELECT 42 AS answer \\gset p_\nSELECT 1;",
       {"Query:SELECT 42 AS answer \\gset p_\n", "Query:SELECT 1;"}},
      {"SELECT 1 \\g /tmp/x;\nSELECT (2 \\gx\n);",
       {"Query:SELECT 1 \\g /tmp/x;\n", "Query:SELECT (2 \\gx\n", "Query:);"}},
  };
  for (const auto& c : cases) EXPECT_EQ(psqlParts(c.input), c.parts) << c.input;
}

constexpr std::string_view header =
    "--\n-- PostgreSQL database dump\n--\n\n\\restrict KEY7\n\nSET statement_timeout = 0;\n"
    "SET client_encoding = 'UTF8';\nSET standard_conforming_strings = on;\n"
    "SELECT pg_catalog.set_config('search_path', '', false);\n";
constexpr std::string_view replayed =
    "\\restrict KEY7\nSET statement_timeout = 0;\nSET client_encoding = 'UTF8';\n"
    "SET standard_conforming_strings = on;\n"
    "SELECT pg_catalog.set_config('search_path', '', false);\n";

class PostgreSQLSplit : public testing::SplitFixture {};

// A COPY block cut between lines: each file ends it with «\.» and ends restricted mode; the next
// one replays the header, restricted mode and the COPY statement byte for byte.
TEST_F(PostgreSQLSplit, ACopyBlockIsCutBetweenLines) {
  std::string rows;
  for (int i = 0; i < 150; ++i)
    rows += std::to_string(1000 + i) + "\ttext\\twith a tab, line " + std::to_string(i) + "\n";
  const std::string copy = "COPY public.t (a, b) FROM stdin;\n";
  const std::string dump = std::string(header) + "\n" + copy + rows + "\\.\n\n\\unrestrict KEY7\n";
  auto o = split(dump, 2000);
  ASSERT_FALSE(o.doneErr) << o.doneErr->message();
  ASSERT_GE(o.files.size(), 3u);
  std::string joined;
  for (std::size_t i = 0; i < o.files.size(); ++i) {
    const std::string& f = o.files[i];
    EXPECT_LE(f.size(), 2000u) << i;
    ASSERT_TRUE(f.ends_with("\\.\n\\unrestrict KEY7\n") ||
                f.ends_with("\\.\n\n\\unrestrict KEY7\n"))
        << f;
    std::string body = f;
    if (i > 0) {
      // The COPY statement comes with the blank line before it in the dump.
      ASSERT_TRUE(body.starts_with(std::string(replayed) + "\n" + copy)) << body;
      body.erase(0, replayed.size() + 1 + copy.size());
    } else {
      body.erase(0, body.find(copy) + copy.size());
    }
    joined += body.substr(0, body.find("\\.\n"));
  }
  EXPECT_EQ(joined, rows);
  // The readme gives psql's command, and says why no web tool will do.
  auto readme = o.run->writeReadme("2000 bytes", "1.2.0");
  ASSERT_TRUE(readme);
  const std::string text = testing::readFile(*readme);
  EXPECT_NE(text.find("    for f in dump_*.sql; do psql -X -v ON_ERROR_STOP=1 -d YOUR_DATABASE -f "
                      "\"$f\" || break; done\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("Import them with psql, not with a web tool"), std::string::npos) << text;
  EXPECT_EQ(text.find("mariadb"), std::string::npos) << text;
}

// A cut in the data of a CRLF dump ends it with «\.» and CRLF, as the rows end: psql before 18
// refuses a marker in another line ending than the rows'.
TEST_F(PostgreSQLSplit, TheEndOfDataTakesTheRowsLineEnding) {
  std::string rows;
  for (int i = 0; i < 80; ++i) rows += "row " + std::to_string(i) + "\twith some text\r\n";
  auto o =
      split("-- PostgreSQL database dump\r\nCOPY u (a, b) FROM stdin;\r\n" + rows + "\\.\n", 1200);
  ASSERT_FALSE(o.doneErr) << o.doneErr->message();
  ASSERT_GE(o.files.size(), 2u);
  for (std::size_t i = 0; i + 1 < o.files.size(); ++i) {
    EXPECT_TRUE(o.files[i].ends_with("\r\n\\.\r\n")) << o.files[i];
  }
  EXPECT_TRUE(o.files.back().ends_with("\r\n\\.\n")) << o.files.back();  // the dump's own
}

// A large object cut between its writes is closed and committed, then opened again behind the
// bytes written; an ACL entry is never cut; a \connect begins every later file.
TEST_F(PostgreSQLSplit, LargeObjectsConnectAndAclsRunAlone) {
  std::string writes;
  for (int i = 0; i < 12; ++i)
    writes += "SELECT pg_catalog.lowrite(0, '\\x" + std::string(200, 'a') + "');\n";
  const std::string dump =
      std::string(header) +
      "\\unrestrict KEY7\n\\encoding SQL_ASCII\n\\connect -reuse-previous=on \"dbname='x-ü'\"\n"
      "\\restrict KEY8\nSET search_path = s, pg_catalog;\nBEGIN;\n\nSELECT "
      "pg_catalog.lo_open('16385', 131072);\n" +
      writes +
      "SELECT pg_catalog.lo_close(0);\n\nCOMMIT;\n"
      "SET SESSION AUTHORIZATION \"we ird\";\nGRANT ALL ON TABLE t TO \"we ird\";\nGRANT SELECT ON "
      "TABLE u TO \"we ird\";\nRESET SESSION AUTHORIZATION;\n"
      "\\unrestrict KEY8\n";
  auto o = split(dump, 1400);
  ASSERT_FALSE(o.doneErr) << o.doneErr->message();
  ASSERT_GE(o.files.size(), 3u);
  std::uint64_t offset = 0;
  bool sawReopen = false;
  for (std::size_t i = 0; i < o.files.size(); ++i) {
    const std::string& f = o.files[i];
    EXPECT_LE(f.size(), 1400u) << f;
    EXPECT_TRUE(f.ends_with("\n")) << f;
    const std::size_t opens = f.find("lo_open");
    if (i > 0 && f.find("\\connect") == std::string::npos) ADD_FAILURE() << f;
    if (i > 0) {
      EXPECT_TRUE(
          f.starts_with("\\encoding SQL_ASCII\n\\connect -reuse-previous=on \"dbname='x-ü'\"\n"
                        "\\restrict KEY8\nSET search_path = s, pg_catalog;\n"))
          << f;
    }
    if (i > 0 && opens != std::string::npos && f.find("lowrite") != std::string::npos) {
      const std::string reopen =
          "BEGIN;\nSELECT pg_catalog.lo_open('16385', 131072);\n"
          "SELECT pg_catalog.lo_lseek64(0, " +
          std::to_string(offset) + ", 0);\n";
      EXPECT_NE(f.find(reopen), std::string::npos) << f;
      sawReopen = true;
    }
    // What the file writes, counted for the next one.
    for (std::size_t at = f.find("lowrite"); at != std::string::npos;
         at = f.find("lowrite", at + 1))
      offset += 100;
    if (f.find("lo_close(0);\n\nCOMMIT;") == std::string::npos &&
        f.find("lowrite") != std::string::npos) {
      EXPECT_TRUE(f.ends_with("SELECT pg_catalog.lo_close(0);\nCOMMIT;\n\\unrestrict KEY8\n")) << f;
    }
    const std::size_t set = f.find("SET SESSION AUTHORIZATION \"we ird\"");
    if (set != std::string::npos) {
      EXPECT_NE(f.find("RESET SESSION AUTHORIZATION;", set), std::string::npos) << f;
    }
  }
  EXPECT_TRUE(sawReopen);
  EXPECT_EQ(offset, 12u * 100u);
}

// psql's variables are the client's session: every later file sets them as the dump has them
// there, the latest \set of each, also after a \connect; a \gset sets them from a query, which a
// later file runs again against the data as it stands then, and that is a warning.
TEST_F(PostgreSQLSplit, PsqlVariablesGoOnInEveryFile) {
  const std::string filler = "SELECT '" + std::string(600, 'x') + "';\n";
  const std::string dump =
      "--\n-- PostgreSQL database dump\n--\n\\set tag 'first'\n"
      "\\set n 1\n\\set gone 1\n\\set tag 'second' \\! touch x\n"
      "\\unset gone\nSELECT count(*) AS total FROM t \\gset\n"
      "\\connect db\nSET search_path = s;\n" +
      filler + filler + filler + "INSERT INTO t VALUES (:n, :'tag', :total);\n";
  auto o = split(dump, 1001);
  ASSERT_FALSE(o.doneErr) << o.doneErr->message();
  ASSERT_GE(o.files.size(), 3u);
  EXPECT_EQ(o.files.back(),
            "\\connect db\n\\set n 1\n\\set tag 'second'\n"
            "SELECT count(*) AS total FROM t \\gset\nSET search_path = s;\n" +
                filler + "INSERT INTO t VALUES (:n, :'tag', :total);\n");
  const std::vector<std::string>& warnings = o.run->summary().sessionWarnings;
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].substr(0, 38), "dump_0.sql sets :total from a query; d") << warnings[0];
}

// A dump cut short inside COPY data is an error after the sound parts, whose block is ended; so
// is one cut inside a dollar quote. A dump that does not end with a line feed gets one.
TEST_F(PostgreSQLSplit, TruncatedDumpsAreErrorsAfterSoundParts) {
  auto o = split(std::string(header) + "COPY t (a) FROM stdin;\n1\n2\n3", 1 << 20);
  ASSERT_TRUE(o.doneErr);
  EXPECT_EQ(o.doneErr->code(), Errc::Truncated);
  EXPECT_EQ(o.doneErr->message(),
            "the dump ends inside the data of a COPY statement: it looks truncated");
  ASSERT_EQ(o.files.size(), 1u);
  EXPECT_TRUE(o.files[0].ends_with("COPY t (a) FROM stdin;\n1\n2\n\\.\n\\unrestrict KEY7\n"))
      << o.files[0];

  o = split(std::string(header) + "SELECT 1;\nCREATE FUNCTION f() AS $$ SELECT 2;", 1 << 20);
  ASSERT_TRUE(o.doneErr);
  EXPECT_EQ(o.doneErr->code(), Errc::Truncated);
  ASSERT_EQ(o.files.size(), 1u);
  EXPECT_TRUE(o.files[0].ends_with("SELECT 1;\n\\unrestrict KEY7\n")) << o.files[0];

  o = split(std::string(header) + "SELECT 1;", 1 << 20);
  ASSERT_FALSE(o.doneErr);
  ASSERT_EQ(o.files.size(), 1u);
  EXPECT_TRUE(o.files[0].ends_with("SELECT 1;\n")) << o.files[0];
}

// pg_restore --single-transaction: a file that ends inside the transaction commits it, the next
// opens it again.
TEST_F(PostgreSQLSplit, AnOpenTransactionGoesOnInTheNextFile) {
  std::string body;
  for (int i = 0; i < 40; ++i)
    body += "CREATE TABLE t" + std::to_string(i) + " (a integer, b text);\n";
  auto o = split("--\n-- PostgreSQL database dump\n--\nBEGIN;\n" + body + "COMMIT;\n", 1200);
  ASSERT_FALSE(o.doneErr) << o.doneErr->message();
  ASSERT_GE(o.files.size(), 2u);
  for (std::size_t i = 0; i + 1 < o.files.size(); ++i) {
    EXPECT_TRUE(o.files[i].ends_with(";\nCOMMIT;\n")) << o.files[i];
    EXPECT_TRUE(o.files[i + 1].starts_with("BEGIN;\nCREATE TABLE")) << o.files[i + 1];
  }
}

// A dump with every construct that must not be cut inside, split at many maximums: each file
// reads alone by psql's rules, and the files run what the dump runs, in its order.
TEST_F(PostgreSQLSplit, EveryFileRunsAloneAtAnyMaximum) {
  std::string dump = std::string(header) +
                     "CREATE FUNCTION f() RETURNS text AS $_$ SELECT $q$;$$ x $$;$q$; $_$;\n"
                     "CREATE FUNCTION g(a int) RETURNS text LANGUAGE sql\nBEGIN ATOMIC\n SELECT "
                     "CASE WHEN a > 0 THEN 'pos;' ELSE 'neg;' END;\nEND;\n"
                     "CREATE RULE r AS ON INSERT TO t DO ( INSERT INTO u VALUES (1); );\n"
                     "SET default_tablespace = '';\nCOPY public.nocols  FROM stdin;\n\n\n\\.\n";
  dump += "COPY public.\"x$y$\" (delimiter, go) FROM stdin;\n";
  for (int i = 0; i < 150; ++i) dump += "DELIMITER ;;\t$tag$ " + std::to_string(i) + "\\\\.\\n\n";
  dump += "\\.\nSET standard_conforming_strings = off;\nINSERT INTO t VALUES\n";
  for (int i = 0; i < 150; ++i)
    dump += "\t(" + std::to_string(i) + ", 'a\\';b\n\\.\n')" + (i < 149 ? ",\n" : "");
  dump +=
      " ON CONFLICT DO NOTHING;\nSET standard_conforming_strings = on;\nBEGIN;\n"
      "SELECT pg_catalog.lo_open('16385', 131072);\n";
  for (int i = 0; i < 30; ++i)
    dump += "SELECT pg_catalog.lowrite(0, '\\x" + std::string(100, 'f') + "');\n";
  dump += "SELECT pg_catalog.lo_close(0);\nCOMMIT;\n\\unrestrict KEY7\n";
  for (const std::uint64_t max : {1001u, 1400u, 2048u, 3333u, 8192u, 1u << 20}) {
    auto o = split(dump, max);
    ASSERT_FALSE(o.doneErr) << o.doneErr->message();
    EXPECT_EQ(testing::psqlFilesProblem(dump, o.files, true), "") << max;
    for (const std::string& f : o.files) EXPECT_LE(f.size(), max) << f;
  }
}

}  // namespace
}  // namespace halvorix::test
