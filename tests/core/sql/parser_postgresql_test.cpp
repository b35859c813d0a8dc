// PostgreSQL's plain dumps (pg_dump, pg_dumpall) read by psql's rules: where statements end, COPY
// data line by line.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/input/bytesource.h"
#include "core/sql/dialect.h"
#include "core/sql/parser.h"
#include "tests/core/rooms.h"
#include "tests/core/sql/partreaders.h"

namespace halvorix::test {
namespace {

using V = std::vector<std::string>;

// Every part of `input` read as PostgreSQL's, as «Type:text», without the final End; the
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
       {"Statement:CREATE FUNCTION f() AS $_$ SELECT $q$;$$ nested $$;$q$ || a::text; $_$;\n",
        "Statement:SELECT 1;"}},
      {"SELECT a$b$c, $1 FROM \"x$y$\";\nSELECT $$;$$;",
       {"Statement:SELECT a$b$c, $1 FROM \"x$y$\";\n", "Statement:SELECT $$;$$;"}},
      {"SELECT 1 =$t$;$t$;", {"Statement:SELECT 1 =$t$;$t$;"}},
      // BEGIN ATOMIC, with a CASE … END inside, in CREATE [OR REPLACE] FUNCTION or PROCEDURE.
      {"CREATE OR REPLACE FUNCTION g(a int) RETURNS text LANGUAGE sql\nBEGIN ATOMIC\n"
       " SELECT CASE WHEN a > 0 THEN 'pos;' ELSE 'neg;' END;\n SELECT 1;\nEND;\nSELECT 2;",
       {"Statement:CREATE OR REPLACE FUNCTION g(a int) RETURNS text LANGUAGE sql\nBEGIN ATOMIC\n"
        " SELECT CASE WHEN a > 0 THEN 'pos;' ELSE 'neg;' END;\n SELECT 1;\nEND;\n",
        "Statement:SELECT 2;"}},
      // Outside a routine BEGIN is a transaction's.
      {"BEGIN;\nSELECT CASE WHEN true THEN 1 END;\nCOMMIT;",
       {"Statement:BEGIN;\n", "Statement:SELECT CASE WHEN true THEN 1 END;\n",
        "Statement:COMMIT;"}},
      // A rule's actions in parentheses.
      {"CREATE RULE r AS ON INSERT TO t DO ( INSERT INTO u VALUES (1); DELETE FROM u; );\nSELECT "
       "1;",
       {"Statement:CREATE RULE r AS ON INSERT TO t DO ( INSERT INTO u VALUES (1); DELETE FROM u; "
        ");\n",
        "Statement:SELECT 1;"}},
      // A standard string ending in a backslash, an escape string, «''» doubled.
      {"CREATE TABLE t (d text DEFAULT 'it''s; \\'::text);\nSELECT E'a\\';b', e'\\\\';\nSELECT 1;",
       {"Statement:CREATE TABLE t (d text DEFAULT 'it''s; \\'::text);\n",
        "Statement:SELECT E'a\\';b', e'\\\\';\n", "Statement:SELECT 1;"}},
      // Comments: «--» without a blank after it, nesting block comments; «#» is an operator.
      {"SELECT 1 --;x\n;SELECT 2 /* a /* ; */ ; */ # 3;\n",
       {"Statement:SELECT 1 --;x\n;", "Statement:SELECT 2 /* a /* ; */ ; */ # 3;\n"}},
      // With standard_conforming_strings off a backslash escapes in every '…', from the
      // statement after on, until it is on again.
      {"SET standard_conforming_strings = off;\nSELECT 'a\\';b';\nSET standard_conforming_strings "
       "TO 'on';\nSELECT 'c\\';\n",
       {"Set:SET standard_conforming_strings = off;\n", "Statement:SELECT 'a\\';b';\n",
        "Set:SET standard_conforming_strings TO 'on';\n", "Statement:SELECT 'c\\';\n"}},
      // psql's commands, one line each; SET, RESET and set_config are session settings.
      {"\\restrict K1\nSELECT pg_catalog.set_config('search_path', '', false);\n\\unrestrict K1\n"
       "\\encoding SQL_ASCII\n\\connect -reuse-previous=on \"dbname='x;y'\"\nRESET ROLE;\n\\pset "
       "x\n",
       {"Restrict:\\restrict K1\n", "Set:SELECT pg_catalog.set_config('search_path', '', false);\n",
        "Unrestrict:\\unrestrict K1\n", "Encoding:\\encoding SQL_ASCII\n",
        "Connect:\\connect -reuse-previous=on \"dbname='x;y'\"\n", "Set:RESET ROLE;\n",
        "Statement:\\pset x\n"}},
      // A dump cut short inside a dollar quote.
      {"SELECT 1;\nCREATE FUNCTION f() AS $_$ SELECT;",
       {"Statement:SELECT 1;\n", "error:missing closing $_$ quote"}},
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
       {"InsertHead:COPY public.\"x$y$\" (delimiter, go) FROM stdin;\n",
        "Row:DELIMITER ;;\t$tag$ 'x\n", "Row:\n", "Row:\\\\.\n\\.\n", "Statement:SELECT 1;"}},
      // An empty block, and the line ends of a CRLF dump.
      {"COPY t (a) FROM STDIN;\n\\.\r\nCOPY u  FROM stdin;\r\n\r\n\\.\r\n",
       {"Statement:COPY t (a) FROM STDIN;\n\\.\r\n", "InsertHead:COPY u  FROM stdin;\r\n",
        "Row:\r\n\\.\r\n"}},
      // CRLF rows that an LF «\.» ends.
      {"COPY u (a) FROM stdin;\r\n1\r\n\\.\nSELECT 1;",
       {"InsertHead:COPY u (a) FROM stdin;\r\n", "Row:1\r\n\\.\n", "Statement:SELECT 1;"}},
      // CSV may hold a row over lines: its data stays with its statement. COPY from a file has
      // none.
      {"COPY t FROM stdin WITH (FORMAT csv, HEADER);\na,b\n\"1\n2\",3\n\\.\nCOPY t FROM '/f';\n",
       {"Statement:COPY t FROM stdin WITH (FORMAT csv, HEADER);\na,b\n\"1\n2\",3\n\\.\n",
        "Statement:COPY t FROM '/f';\n"}},
      // Cut short inside the data: the rows before stay rows, a line cut short is none.
      {"COPY t (a) FROM stdin;\n1\n2",
       {"InsertHead:COPY t (a) FROM stdin;\n", "Row:1\n", "Statement:2"}},
      // psql's commands that send the statement end it, with the rest of their line.
      {"SELECT 42 AS answer \\gset p_\nSELECT 1;",
       {"Statement:SELECT 42 AS answer \\gset p_\n", "Statement:SELECT 1;"}},
      {"SELECT 1 \\g /tmp/x;\nSELECT (2 \\gx\n);",
       {"Statement:SELECT 1 \\g /tmp/x;\n", "Statement:SELECT (2 \\gx\n", "Statement:);"}},
  };
  for (const auto& c : cases) EXPECT_EQ(psqlParts(c.input), c.parts) << c.input;
}

}  // namespace
}  // namespace halvorix::test
