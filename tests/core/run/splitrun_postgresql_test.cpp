// PostgreSQL's plain dumps (pg_dump, pg_dumpall) split into parts that each run alone in their
// own psql session.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/input/bytesource.h"
#include "core/sql/dialect.h"
#include "core/sql/parser.h"
#include "tests/core/rooms.h"
#include "tests/core/run/splitfixture.h"
#include "tests/core/split/splitcheck.h"

namespace halvorix::test {
namespace {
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
  // One password for the whole loop, not one per part's session; what to do when a part fails.
  EXPECT_NE(text.find("    read -rsp 'Password: ' PGPASSWORD && export PGPASSWORD && echo\n    for "
                      "f in dump_*.sql;"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("|| break; done\n    unset PGPASSWORD\n"), std::string::npos) << text;
  EXPECT_NE(text.find("## If a part fails\n\nIf a part fails, fix what its error names"),
            std::string::npos)
      << text;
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

// The statement that opens the transaction is read with psql's comments: «--» needs no blank
// after it, and comments nest. Read with MySQL's, these openings were no BEGIN, and the files
// ended without a COMMIT, which psql rolls back at the session's end.
TEST_F(PostgreSQLSplit, ATransactionIsToldThroughPsqlsComments) {
  std::string body;
  for (int i = 0; i < 40; ++i)
    body += "CREATE TABLE t" + std::to_string(i) + " (a integer, b text);\n";
  for (const std::string opening :
       {"START--the load\nTRANSACTION;\n", "BEGIN /* a /* nested */ comment */;\n"}) {
    SCOPED_TRACE(opening);
    auto o = split("--\n-- PostgreSQL database dump\n--\n" + opening + body + "COMMIT;\n", 1200);
    ASSERT_FALSE(o.doneErr) << o.doneErr->message();
    ASSERT_GE(o.files.size(), 2u);
    for (std::size_t i = 0; i + 1 < o.files.size(); ++i) {
      EXPECT_TRUE(o.files[i].ends_with(";\nCOMMIT;\n")) << o.files[i];
      EXPECT_TRUE(o.files[i + 1].starts_with("BEGIN;\nCREATE TABLE")) << o.files[i + 1];
    }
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
