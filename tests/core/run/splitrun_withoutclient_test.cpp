// Splits for a tool that sends each file's text to the server as SQL, without the dialect's
// client (--for query-tool, adminer, phpmyadmin): COPY rows cut as INSERT rows are, large objects
// cut within a write, what the tool cannot run told, and the readme for the chosen tool.

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "core/input/bytesource.h"
#include "core/sql/copyasinsert.h"
#include "core/sql/escapestrings.h"
#include "core/sql/parser.h"
#include "tests/core/run/splitfixture.h"

#include "tests/core/rooms.h"

namespace halvorix::test {
namespace {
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
      {postgresql, sql::ImportTool::QueryTool, std::nullopt, {"run it whole", "lo_put"}},
      // A SQLite dump's parts hold no COPY data nor psql's commands to speak of.
      {"PRAGMA foreign_keys=OFF;\nBEGIN TRANSACTION;\nCREATE TABLE t (a int);\nCOMMIT;\n",
       sql::ImportTool::QueryTool,
       std::nullopt,
       {"## Importing with a query tool\n\nThe parts are plain SQL, each to be sent whole as one "
        "query.\n\n1. Connect to the database to import into"}},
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
