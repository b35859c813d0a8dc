#!/usr/bin/env python3
"""Writes the fuzzers' seed corpus: tests/fuzz/corpus/readingchain/ holds every construct the
scanner knows, one small input each; tests/fuzz/corpus/split/ holds whole dumps, and the large
inputs that once broke a split. Run it again after changing a seed here; the files are committed,
so the tests never need Python. Inputs that a fuzzer found are added to the folders by hand."""

import os

HERE = os.path.dirname(os.path.abspath(__file__))
READ_SIZE = 64 * 1024 + 64  # the rune reader's first read: its buffer and its look-ahead

reading = {
    "quotes.sql": b"SELECT 'it\\'s', 'it''s', \"say \\\"hi\\\"\", \"a\"\"b\", 'back\\\\', "
    b"'x;#--/*', `a``b`, `dir\\` FROM `t;#` WHERE a='\\n' AND b=\"'\";\n",
    "line-comments.sql": b"-- dump header\n#hash comment ; ' \"\nSELECT 1 -- trailing\n"
    b", 2 # hash\nFROM dual;\n--\tafter a tab\n--\r\nSELECT a--not a comment\n"
    b"- -1, ---- x\nFROM t;\nSELECT x# glued to a word\nAND y;\n-- at the end, no line feed",
    "block-comments.sql": b"/* c # ; ' \" ` */ SELECT /**/ 1 /*/ still */ ;\n"
    b"SELECT 2 /* multi\nline ; */ ;\nINSERT INTO t VALUES (1 /* ) */, '/*'),(2);\n"
    b"SELECT 3; /* not closed ; ' ",
    "versioned-comments.sql": b"/*!40101 SET @OLD_CHARACTER_SET_CLIENT=@@CHARACTER_SET_CLIENT */;\n"
    b"/*!40101 SET NAMES utf8mb4 */;\n/*M!100616 SET @OLD_NOTE_VERBOSITY=@@NOTE_VERBOSITY, "
    b"NOTE_VERBOSITY=0 */;\n/*!50003 CREATE*/ /*!50017 DEFINER=`root`@`localhost`*/ "
    b"/*!50003 TRIGGER t1 BEFORE INSERT ON t FOR EACH ROW SET NEW.a = 1 */;\n"
    b"SELECT /*+ MAX_EXECUTION_TIME(1000) */ 1 # hint\n;\n/*!40000 ALTER TABLE `t` DISABLE KEYS */;\n",
    "sandbox.sql": b"/*M!999999\\- enable the sandbox mode */ \n-- MariaDB dump 10.19\n"
    b"/*!40101 SET NAMES utf8mb4 */;\nSELECT 1;\n",
    "delimiters.sql": b"DELIMITER ;;\nCREATE TRIGGER t1 BEFORE INSERT ON t FOR EACH ROW BEGIN\n"
    b"  SET NEW.a = 1; -- inside\n  SET NEW.b = ';;';\nEND ;;\nDELIMITER ;\n"
    b"DELIMITER $$\nCREATE PROCEDURE p() BEGIN SELECT 1; SELECT '$$'; END$$\nSET @a$b = 2$$\n"
    b"delimiter //\nCREATE FUNCTION f() RETURNS INT RETURN 1 // # comment\n"
    b"DELIMITER ; # back\nSELECT 1;\n",
    "inserts.sql": b"INSERT INTO `t` VALUES (1,'a;b',NULL),(2,'c\\'d',-3.5e2),\n(3,'(x)',0x4142);\n"
    b"INSERT INTO t (a,b) VALUES (1,(2)) ,(3,'x)y') ON DUPLICATE KEY UPDATE b = VALUES(b);\n"
    b"REPLACE INTO t VALUES (4,'e'),(5,'f');\ninsert ignore into t values(6,'g');\n"
    b"INSERT INTO t SELECT * FROM u;\nINSERT INTO t VALUES (7),(8) AS n ON DUPLICATE KEY UPDATE a = n.a;\n",
    "session.sql": b"SET NAMES utf8mb4;\nSET @OLD_SQL_MODE=@@SQL_MODE, SQL_MODE='NO_AUTO_VALUE_ON_ZERO';\n"
    b"SET character_set_client = utf8mb4;\nUSE `shop`;\nuse other\n;\nSET time_zone = '+00:00';\n"
    b"SET NAMES utf8;USE`db`;\nSELECT 1;\n",
    "crlf.sql": b"-- crlf\r\nSET NAMES utf8;\r\nUSE db;\r\nINSERT INTO t VALUES (1,'a'),\r\n(2,'b');\r\n"
    b"DELIMITER ;;\r\nSELECT 1;;\r\nDELIMITER ;\r\n",
    "bom.sql": b"\xef\xbb\xbfSET NAMES utf8;\n\xef\xbb\xbf INSERT INTO t VALUES (1)\xef\xbb\xbf,(2);\n"
    b"SELECT '\xef\xbb\xbf'\xef\xbb\xbf;\n",
    "invalid-utf8.sql": b"SELECT 1;\nSELECT '\xff\xc3', \xe9t\xe9, caf\xc3\xa9, \xf0\x9f\x98\x80, \xed\xa0\x80 "
    b"FROM t\xc3;\nINSERT INTO t VALUES ('\xc0\xaf'),(\xff);\n",
    "nul.sql": b"SELECT 1;\x00SELECT '\x00';\nINSERT INTO t VALUES ('a\x00b'),(\x00);\n\x00",
    # Client command lines without a delimiter, longer than a few bytes of look-ahead: where a read
    # ends inside one must not make it the start of a statement that takes in the next one.
    "command-line-across-a-read.sql": b"USE `shop_archive_of_the_year_2026_with_a_name_of_sixty_four_chars`\n"
    b"INSERT INTO log VALUES (1);\ncharset utf8mb4 -- and a remark long enough to pass sixty-four bytes\n"
    b"SELECT 2;\n\\u `shop_archive_of_the_year_2026_with_a_name_of_sixty_four_chars` \\# more\n"
    b"SELECT 3;\nuse `shop_archive_of_the_year_2026_with_a_name_of_sixty_four_chars` ; SELECT 4;\n",
    # SET statements that the server rejects change no sql_mode.
    "sql-mode-rejected-set.sql": b"SET,SQL_MODE='NO_BACKSLASH_ESCAPES';\nSELECT 'a\\';';\n"
    b"SET SQL_MODE='NO_BACKSLASH_ESCAPES' 'ANSI';\nSELECT 'b\\';';\n"
    b"SET @a = , SQL_MODE='NO_BACKSLASH_ESCAPES';\nSELECT 'c\\';';\n"
    b"SET s/*!40101 SET @a = 1, SQL_MODE='NO_BACKSLASH_ESCAPES' */;\nSELECT 'd\\';';\n"
    b"SET x, SQL_MODE='NO_BACKSLASH_ESCAPES';\nSELECT 'e\\';';\n"
    # After a byte-order mark a SET still counts.
    b"\xef\xbb\xbf/*!40101 SET SQL_MODE='NO_BACKSLASH_ESCAPES' */;\nSELECT 'f\\';\n",
    # A delimiter that begins with «/» before a block comment once made the scanner stand still.
    "delimiter-slash-block-comment.sql": b"DELIMITER //\nCREATE PROCEDURE p() BEGIN "
    b"/* say hello */ SELECT 1; END//\n",
    # `t`.`item#`: a quoted name right after a word once let «#» open a comment.
    "quoted-name-after-dot.sql": b"/*!50001 CREATE ALGORITHM=UNDEFINED */\n/*!50013 DEFINER=`root`@"
    b"`localhost` SQL SECURITY DEFINER */\n/*!50001 VIEW `v` AS select `t`.`item#` AS `item#`,"
    b"`t`.`a-- b` from `t` */;\nSELECT 1;\n",
    # A backslash ends nothing inside grave accents.
    "sql-mode-quotes.sql": b"SET sql_mode='NO_BACKSLASH_ESCAPES';\nSELECT 'a\\', '\\';\n"
    b"SET sql_mode='ANSI_QUOTES';\nSELECT \"b\\\", 'c\\'';\nSET sql_mode=DEFAULT;\nSELECT 'd\\'';\n",
    "client-commands.sql": b"use db\ncharset utf8mb4\n\\u other -- c\nUSE x;\nsource f.sql\nSELECT 1;\n",
    "backslash-in-grave-accents.sql": b"CREATE TABLE `dir\\` (`a\\` int);\n"
    b"INSERT INTO `dir\\` VALUES (1),(2);\nSELECT 1;\n",
}


def word_at_read_edge():
    """A «$» inside a word as the last byte of the reader's first read, under DELIMITER $$, and
    another read's worth after it, so that a stale byte would show."""
    head = b"DELIMITER $$\n"
    filler = b"".join(b"SELECT 'row %05d'$$\n" % i for i in range(2900))
    pad = READ_SIZE - 1 - len(head) - len(filler) - len(b"SET @a")
    assert pad > 0
    text = head + filler + b" " * pad + b"SET @a$b = 1$$\n" + filler + filler + b"DELIMITER ;\n"
    assert text[READ_SIZE - 1 : READ_SIZE] == b"$"
    return text


def mysqldump():
    """A small dump as mysqldump writes it: header settings, tables, multi-row inserts, triggers,
    a view and the footer."""
    rows = b",".join(b"(%d,'name %d','2024-01-%02d',%d.5)" % (i, i, i % 28 + 1, i) for i in range(90))
    return (
        b"-- MySQL dump 10.13\n--\n-- Host: localhost    Database: shop\n\n"
        b"/*!40101 SET @OLD_CHARACTER_SET_CLIENT=@@CHARACTER_SET_CLIENT */;\n"
        b"/*!40101 SET NAMES utf8mb4 */;\n/*!40103 SET TIME_ZONE='+00:00' */;\n"
        b"/*!40014 SET @OLD_UNIQUE_CHECKS=@@UNIQUE_CHECKS, UNIQUE_CHECKS=0 */;\n\n"
        b"CREATE DATABASE /*!32312 IF NOT EXISTS*/ `shop`;\nUSE `shop`;\n\n"
        b"DROP TABLE IF EXISTS `item`;\n/*!40101 SET @saved_cs_client     = @@character_set_client */;\n"
        b"/*!50503 SET character_set_client = utf8mb4 */;\nCREATE TABLE `item` (\n"
        b"  `id` int NOT NULL,\n  `name` varchar(40) DEFAULT NULL,\n  PRIMARY KEY (`id`)\n"
        b") ENGINE=InnoDB;\n/*!40101 SET character_set_client = @saved_cs_client */;\n\n"
        b"LOCK TABLES `item` WRITE;\n/*!40000 ALTER TABLE `item` DISABLE KEYS */;\n"
        b"INSERT INTO `item` VALUES " + rows + b";\n"
        b"/*!40000 ALTER TABLE `item` ENABLE KEYS */;\nUNLOCK TABLES;\n\n"
        b"/*!50003 SET @saved_sql_mode       = @@sql_mode */ ;\nDELIMITER ;;\n"
        b"/*!50003 CREATE*/ /*!50017 DEFINER=`root`@`localhost`*/ /*!50003 TRIGGER `trg` "
        b"BEFORE INSERT ON `item` FOR EACH ROW BEGIN\n  SET NEW.name = TRIM(NEW.name);\nEND */;;\n"
        b"DELIMITER ;\n/*!50003 SET sql_mode              = @saved_sql_mode */ ;\n\n"
        b"INSERT INTO `item` VALUES " + rows.replace(b"name", b"more") + b";\n"
        b"/*!40101 SET CHARACTER_SET_CLIENT=@OLD_CHARACTER_SET_CLIENT */;\n\n-- Dump completed\n"
    )


def mariadb_dump():
    """mariadb-dump's sandbox line first, a routine under DELIMITER ;; with comments glued to words,
    and rows with quotes and comments."""
    rows = b",\n".join(b"(%d,'it''s %d','a\\\\b',\"q\\\"%d\")" % (i, i, i) for i in range(60))
    return (
        b"/*M!999999\\- enable the sandbox mode */ \n-- MariaDB dump 10.19-11.4\n"
        b"/*!40101 SET NAMES utf8mb4 */;\n/*M!100616 SET @OLD_NOTE_VERBOSITY=@@NOTE_VERBOSITY, "
        b"NOTE_VERBOSITY=0 */;\nUSE `shop`;\nDELIMITER ;;\nCREATE PROCEDURE p(x INT)\nBEGIN\n"
        b"  SELECT id FROM item WHERE id>0# keeps words apart\n  AND x = 1; -- done\nEND ;;\n"
        b"DELIMITER ;\nINSERT INTO `item` VALUES " + rows + b";\n"
        b"REPLACE INTO `item` VALUES " + rows.replace(b"it''s", b"re") + b";\n"
    )


def wide_finishing_clause():
    """Adminer's INSERT+UPDATE export of a wide table: an ON DUPLICATE KEY UPDATE clause of 1,532
    bytes after every statement, longer than the reserve a file keeps for it."""
    columns = [b"column_%03d" % i for i in range(60)]
    clause = b"ON DUPLICATE KEY UPDATE " + b", ".join(b"`%s` = VALUES(`%s`)" % (c, c) for c in columns)
    clause = clause[: clause.rindex(b",", 0, 1532)]
    clause += b" " * (1532 - len(clause))
    assert len(clause) == 1532
    out = b""
    for s in range(3):
        rows = b",\n".join(b"(%d,%d,'%s')" % (s, i, b"v" * 40) for i in range(80))
        out += b"INSERT INTO `wide` VALUES " + rows + b"\n" + clause + b";\n"
    return out


def many_sets():
    """2,000 «SET @v = N;» among rows: the preamble must not repeat every one of them."""
    return b"".join(b"SET @v = %d;\nINSERT INTO t VALUES (%d,'row %d'),(%d,'x');\n" % (i, i, i, -i)
                    for i in range(2000))


def one_row_inserts():
    """One INSERT per row, as --skip-extended-insert writes them: the same head before every row,
    now and then one that differs by a blank, a comment, a column list or its table."""
    heads = [b"INSERT INTO `t` VALUES ", b"INSERT INTO `t` VALUES  ", b"INSERT INTO `t` /* c */VALUES ",
             b"INSERT INTO `t` (a,b) VALUES ", b"INSERT INTO `u` VALUES", b"INSERT # c\nINTO `t` VALUES "]
    return b"".join(heads[0 if i % 7 else (i // 7) % len(heads)] + b"(%d,'row %d');\n" % (i, i)
                    for i in range(600))


def sql_mode():
    """Strings read by the sql_mode that a SET of any form sets: a backslash that escapes nothing
    under NO_BACKSLASH_ESCAPES, "…" as names under ANSI_QUOTES, and the mode saved and restored."""
    plain = b",".join(b"(%d,'C:\\dir %d\\','it''s')" % (i, i) for i in range(70))
    escaped = b",".join(b"(%d,'it\\'s %d','\\\\')" % (i, i) for i in range(70))
    return (
        b"/*!40101 SET @OLD_SQL_MODE=@@SQL_MODE, SQL_MODE='NO_BACKSLASH_ESCAPES' */;\n"
        b"INSERT INTO t VALUES " + plain + b";\nSELECT 'a\\';\n"
        b"/*!40101 SET SQL_MODE=@OLD_SQL_MODE */;\nINSERT INTO t VALUES " + escaped + b";\n"
        b"SET @@SESSION.sql_mode := 'ANSI';\nCREATE TABLE \"q\\\" (\"a;\" INT);\n"
        b"INSERT INTO \"q\\\" VALUES " + escaped + b";\nSET LOCAL sql_mode = DEFAULT;\n"
        b"INSERT INTO t VALUES " + escaped + b";\n"
    )


def session_state():
    """Session state that later parts replay or cannot have: roles, variables set by SELECT or from
    a query, the client's use and charset lines, a temporary table and a prepared statement."""
    rows = b",".join(b"(%d,@label,'%s')" % (i, b"r" * 30) for i in range(60))
    return (
        b"SET ROLE import_role;\nSELECT COALESCE(CURRENT_ROLE(),'NONE') INTO @current_role;\n"
        b"SELECT 'x' INTO @label;\nSET @base := (SELECT COUNT(*) FROM t);\nuse shop\n"
        b"charset utf8mb4\nCREATE TEMPORARY TABLE tmp (a INT);\nPREPARE st FROM 'SELECT 1';\n"
        b"INSERT INTO t VALUES " + rows + b";\nSET ROLE NONE;\n\\u other\n"
        b"INSERT INTO t VALUES " + rows + b";\nINSERT INTO tmp VALUES (1);\nEXECUTE st;\n"
        b"SELECT @v := MAX(id) FROM t;\n  USE third\nINSERT INTO t VALUES " + rows + b";\n"
        b"/*M!100203 EXECUTE IMMEDIATE CONCAT('SET ROLE ', @current_role) */;\n"
    )


def sqlite_triggers():
    """sqlite3's .dump of a table with triggers whose bodies hold «;», one of them longer than a
    file: a trigger is read whole, up to «; END;». Without the dump's transaction, which the
    check of the files does not follow across them."""
    rows = b"".join(b"INSERT INTO a VALUES(%d,'C:\\x %d\\');\n" % (i, i) for i in range(60))
    steps = b"".join(b"  UPDATE b SET n = n + %d, note = 'step %d; END' WHERE id = NEW.id;\n" % (i, i)
                     for i in range(40))
    return (
        b"PRAGMA foreign_keys=OFF;\nCREATE TABLE a(id INTEGER PRIMARY KEY, p TEXT);\n"
        + rows + b"CREATE TABLE b(id INTEGER PRIMARY KEY, n INTEGER, note TEXT);\n"
        b"CREATE TRIGGER a_ignore BEFORE INSERT ON a WHEN NEW.p IS NULL BEGIN UPDATE b SET n = n + 1; "
        b"SELECT RAISE(IGNORE); END;\nCREATE TEMP TRIGGER a_count AFTER INSERT ON a BEGIN\n" + steps
        + b"  SELECT CASE WHEN NEW.id < 0 THEN RAISE(ABORT, 'x') END;\nEND;\n" + rows
    )


split = {
    "mysqldump.sql": mysqldump(),
    "sqlite-triggers.sql": sqlite_triggers(),
    "sql-mode.sql": sql_mode(),
    "session-state.sql": session_state(),
    "mariadb-dump.sql": mariadb_dump(),
    "crlf-dump.sql": mysqldump().replace(b"\n", b"\r\n"),
    "row-larger-than-the-maximum.sql": b"SET NAMES utf8;\nINSERT INTO t VALUES (1,'"
    + b"x" * 5000 + b"'),(2,'y'),(3,'" + b"z" * 3000 + b"');\nSELECT '" + b"s" * 4500 + b"';\n",
    "word-at-the-edge-of-a-read.sql": word_at_read_edge(),
    "wide-finishing-clause.sql": wide_finishing_clause(),
    "many-sets-among-rows.sql": many_sets(),
    "one-row-inserts.sql": one_row_inserts(),
    # A dump cut off after a row's comma: an error, never a part ending with «),».
    "ends-after-a-rows-comma.sql": b"USE db;\nINSERT INTO t VALUES (1,'a'),(2,'b'),",
}


# PostgreSQL: pg_dump's and pg_dumpall's plain output, and hand-written scripts for psql, each
# under 4 KiB and larger than the smaller maximums of a fuzz run.
PG_KEY = b"Xq3ZlW0tLh8mN2pR7sV4yB6dF1gJ9kC5oE0uA2iT8wQ3eY7rU4zP6xS1vH5nM9b"
PG_HEADER = (
    b"SET statement_timeout = 0;\nSET lock_timeout = 0;\nSET idle_in_transaction_session_timeout = 0;\n"
    b"SET client_encoding = 'UTF8';\nSET standard_conforming_strings = on;\n"
    b"SELECT pg_catalog.set_config('search_path', '', false);\nSET check_function_bodies = false;\n"
    b"SET xmloption = content;\nSET client_min_messages = warning;\nSET row_security = off;\n"
)


def pg_dump_header():
    """The beginning and end of a pg_dump of one table: banner, \\restrict, the header's SETs, the
    table, its COPY block and \\unrestrict."""
    rows = b"".join(b"%d\tname %d\t2024-01-%02d\t\\N\n" % (i, i, i % 28 + 1) for i in range(60))
    return (
        b"--\n-- PostgreSQL database dump\n--\n\n\\restrict " + PG_KEY + b"\n\n"
        b"-- Dumped from database version 15.18 (Debian 15.18-0+deb12u1)\n"
        b"-- Dumped by pg_dump version 15.18 (Debian 15.18-0+deb12u1)\n\n" + PG_HEADER +
        b"\nSET default_tablespace = '';\n\nSET default_table_access_method = heap;\n\n"
        b"--\n-- Name: item; Type: TABLE; Schema: public; Owner: postgres\n--\n\n"
        b"CREATE TABLE public.item (\n    id integer NOT NULL,\n    name text,\n    day date,\n"
        b"    note text DEFAULT 'it''s; \\'::text\n);\n\n\nALTER TABLE public.item OWNER TO postgres;\n\n"
        b"--\n-- Data for Name: item; Type: TABLE DATA; Schema: public; Owner: postgres\n--\n\n"
        b"COPY public.item (id, name, day, note) FROM stdin;\n" + rows + b"\\.\n\n\n"
        b"--\n-- PostgreSQL database dump complete\n--\n\n\\unrestrict " + PG_KEY + b"\n\n"
    )


def pg_copy_rows():
    """COPY blocks whose rows look like statements, client commands, quotes and comments, a data
    line «\\\\.», blank rows under a header without a column list, and a one-column table of
    empty texts."""
    tricky = [b"DELIMITER ;;\t1\t$tag$ not a quote", b"\\\\.\t2\t$$", b"go\t3\tEND;",
              b"';\t4\t/* not a comment", b"-- nor this\t5\t\\\\", b"\\\\connect x\t6\tE'\\\\''",
              b"a\\tb\\nc\\rd\t7\t\\N"]
    return (
        b"COPY public.\"x$y$\" (delimiter, go, \"$tag$\") FROM stdin;\n"
        + b"\n".join(tricky * 6) + b"\n\\.\n\n"
        b"COPY public.nocols  FROM stdin;\n" + b"\n" * 300 + b"\\.\n\n"
        b"COPY public.blanks (t) FROM stdin;\n" + b"\n\\N\n" * 150 + b"\\.\n"
        b"SELECT 'after; the blocks';\n"
    )


def pg_copy_crlf():
    """A CRLF dump: the COPY block's rows and its end marker end with CR LF."""
    row = [b"%d\tline %d; with \\r\\n escaped\t\\\\\r\n" % (i, i) for i in range(70)]
    rows = b"".join(row)
    return (PG_HEADER.replace(b"\n", b"\r\n") + b"CREATE TABLE public.t (a integer, b text, c text);\r\n"
            b"COPY public.t (a, b, c) FROM stdin;\r\n" + rows + b"\\.\r\n"
            b"COPY public.t (a, b, c) from STDIN;\r\n" + b"".join(row[:30]) + b"\\.\r\n"
            b"SELECT 1;\r\n")


def pg_dollar_quotes():
    """Function bodies in dollar quotes: $$, a tag, $_$ around $q$ around $$, a «$» inside a name
    and $1 parameters that open nothing."""
    return (
        PG_HEADER +
        b"CREATE FUNCTION public.f_dollar(a integer) RETURNS text\n    LANGUAGE sql IMMUTABLE\n"
        b"    AS $$ SELECT 'a;b' || a::text; $$;\n\n"
        b"CREATE FUNCTION public.f_tag(a integer) RETURNS text\n    LANGUAGE plpgsql\n    AS $body$\n"
        b"BEGIN\n  -- a comment; with $$ in it\n  IF a < 0 THEN\n    RETURN 'neg;';\n  END IF;\n"
        b"  RETURN 'x;' || a::text || $$;y$$;\nEND;\n$body$;\n\n"
        b"CREATE FUNCTION public.f_nested(a integer) RETURNS text\n    LANGUAGE sql\n"
        b"    AS $_$ SELECT $q$;$$ nested $$;$q$ || a::text; $_$;\n\n"
        b"CREATE TABLE public.\"x$y$\" (delimiter text, go integer, \"$tag$\" text);\n"
        b"SELECT x$y$ FROM t$1 WHERE a = $1 AND b = $2;\n"
        b"PREPARE p(int) AS SELECT $1 + 1; EXECUTE p(1);\n"
        b"CREATE FUNCTION public.\"\xc3\xbc$\"() RETURNS text LANGUAGE sql AS $\xc3\xbc$ SELECT ';' $\xc3\xbc$;\n"
        b"CREATE FUNCTION public.long() RETURNS text LANGUAGE sql AS $long$\n"
        + b"".join(b"  SELECT 'line %d; -- $$ /* ''';\n" % i for i in range(50)) + b"$long$;\n"
        b"SELECT $a$ $b$ ; $a$, $$$$, $1$;\n"
    )


def pg_strings():
    """Standard strings that end in a backslash, E'' strings with escapes (E only starting a
    token), U&'' and B'' strings, "…" names holding «;», and a string with a line break."""
    return (
        PG_HEADER +
        b"CREATE TABLE public.s (id integer, note text DEFAULT 'it''s; \\'::text);\n"
        b"INSERT INTO public.s VALUES (1, 'C:\\dir\\'), (2, E'it\\'s; \\\\'), (3, e'\\x41;\\n'),\n"
        b"  (4, U&'d\\0061t\\+000061;'), (5, 'two\nlines; \\'), (6, E'\\\\'), (7, B'1010'::text);\n"
        b"SELECT type'x;', some'y;' AS \"a;\"\"b\", 1 AS e;\n"
        b"SELECT 'a' 'b';\nSELECT 'x''' || '''' || E'\\'' || ';';\n"
        b"CREATE TABLE \"we;ird\"\"name\" (\"col -- x\" text, \"/*\" text);\n"
        + b"".join(b"INSERT INTO public.s VALUES (%d, 'row %d \\', E'q\\'%d');\n" % (i, i, i)
                   for i in range(40))
    )


def pg_strings_not_standard():
    """standard_conforming_strings off: plain strings double their backslashes and \\' escapes a
    quote, until the dump turns it on again."""
    rows = b",\n\t".join(b"(%d, 'it\\'s; \\\\ %d', '\\\\x4142')" % (i, i) for i in range(45))
    return (
        PG_HEADER.replace(b"= on", b"= off") + b"SET escape_string_warning = off;\n"
        b"CREATE TABLE public.t (id integer, note text DEFAULT 'it''s; \\\\'::text, b bytea);\n"
        b"INSERT INTO public.t VALUES\n\t" + rows + b";\n"
        b"SET standard_conforming_strings = on;\nSELECT 'back\\';\n"
        b"SET standard_conforming_strings TO 'off';\nSELECT 'still\\'s off;';\n"
        b"SET standard_conforming_strings = DEFAULT;\nSELECT 'on again\\';\n"
    )


def pg_comments():
    """Nested block comments, «--» comments holding quotes and «;», comments glued to words."""
    return (
        b"/* outer /* inner; ' \" $$ */ still a comment; */ SELECT 1;\n"
        b"SELECT 2 -- a comment; 'not a quote\n  + 3;\n"
        b"SELECT 4/* glued */+5;/**/SELECT 6;\n"
        b"/* /* /* three deep; */ two; */ one; */\nSELECT 7; -- $$ never opened\n"
        b"SELECT '/* not a comment', \"-- nor this\", $$/* nor */$$;\n"
        + b"".join(b"/* block %d; /* nested %d; */ */ INSERT INTO t VALUES (%d, '--;'); -- c %d\n"
                   % (i, i, i, i) for i in range(30))
        + b"/* left open at the end /* ;"
    )


def pg_begin_atomic():
    """SQL-standard function bodies: «;» inside BEGIN ATOMIC … END ends nothing, CASE … END
    inside them neither, and only in CREATE FUNCTION or PROCEDURE."""
    return (
        PG_HEADER +
        b"CREATE FUNCTION public.sign_word(a integer) RETURNS text\n    LANGUAGE sql\n"
        b"    BEGIN ATOMIC\n SELECT CASE\n             WHEN (sign_word.a >= 0) THEN 'pos;'::text\n"
        b"             ELSE 'neg;'::text\n         END AS \"case\";\nEND;\n\n"
        b"CREATE PROCEDURE public.log_twice(IN msg text)\n    LANGUAGE sql\n    BEGIN ATOMIC\n"
        b" INSERT INTO public.audit (msg)\n   VALUES ((log_twice.msg || ';1'::text));\n"
        b" INSERT INTO public.audit (msg)\n   VALUES ((log_twice.msg || ';2'::text));\nEND;\n\n"
        b"CREATE OR REPLACE FUNCTION public.nested(a integer) RETURNS integer LANGUAGE sql\n"
        b"BEGIN ATOMIC\n  SELECT CASE WHEN a > 0 THEN (CASE WHEN a > 9 THEN 2 ELSE 1 END) ELSE 0 END;\n"
        b"  SELECT a; END;\n"
        b"BEGIN;\nSELECT CASE WHEN true THEN 'x;' END;\nCOMMIT;\n"
        + b"".join(b"CREATE FUNCTION public.f%d() RETURNS integer LANGUAGE sql BEGIN ATOMIC SELECT %d; "
                   b"SELECT CASE WHEN %d > 1 THEN 1 END; END;\n" % (i, i, i) for i in range(20))
    )


def pg_rule():
    """A rule with two actions in parentheses: the «;» inside them end nothing."""
    return (
        PG_HEADER + b"CREATE RULE notes_delete_log AS\n    ON DELETE TO public.notes DO ( INSERT INTO "
        b"public.audit (msg)\n  VALUES (('deleted; '::text || old.id));\n INSERT INTO public.audit "
        b"(msg)\n  VALUES ('twice;'::text);\n);\n\n"
        + b"".join(b"CREATE RULE r%d AS ON UPDATE TO public.t%d DO ( SELECT 1; SELECT '%d;'; (SELECT 2); );\n"
                   % (i, i, i) for i in range(30))
        + b"SELECT (1; 2);\nSELECT 3;\n"
    )


def pg_reconnect():
    """pg_dumpall around a reconnect to a database whose name is not ASCII: \\unrestrict,
    \\encoding, \\connect -reuse-previous=on, \\restrict and the header again."""
    key2 = PG_KEY[::-1]
    rows = b"".join(b"%d\tGr\xc3\xbc\xc3\x9fe %d\t\xc3\x9f\\\\\n" % (i, i) for i in range(40))
    return (
        b"--\n-- PostgreSQL database cluster dump\n--\n\n\\restrict " + PG_KEY + b"\n\n"
        b"SET default_transaction_read_only = off;\n\nSET client_encoding = 'UTF8';\n"
        b"SET standard_conforming_strings = on;\n\nCREATE ROLE \"Report \"\"Reader\"\"; x\";\n"
        b"ALTER ROLE \"Report \"\"Reader\"\"; x\" WITH NOSUPERUSER INHERIT NOLOGIN;\n\n"
        b"\\unrestrict " + PG_KEY + b"\n\n\\connect template1\n\n\\restrict " + key2 + b"\n\n"
        + PG_HEADER + b"\n\\unrestrict " + key2 + b"\n\n"
        b"\\restrict " + key2 + b"\n\n" + PG_HEADER +
        b"CREATE DATABASE \"x-\xc3\xbc\" WITH TEMPLATE = template0 ENCODING = 'UTF8' LOCALE = 'C';\n\n"
        b"ALTER DATABASE \"x-\xc3\xbc\" OWNER TO postgres;\n\n\\unrestrict " + key2 + b"\n"
        b"\\encoding SQL_ASCII\n\\connect -reuse-previous=on \"dbname='x-\xc3\xbc'\"\n"
        b"\\restrict " + key2 + b"\n\n" + PG_HEADER +
        b"CREATE TABLE public.\"w\xc3\xb6rter\" (id integer, wort text, note text);\n"
        b"COPY public.\"w\xc3\xb6rter\" (id, wort, note) FROM stdin;\n" + rows + b"\\.\n\n"
        b"\\unrestrict " + key2 + b"\n\n\\connect shop\n\\restrict " + key2 + b"\n"
        b"SELECT 1;\n\\unrestrict " + key2 + b"\n"
    )


def pg_large_object():
    """pg_dump's large objects: created in the schema, then written in one transaction, object by
    object, in lowrite calls that a small maximum must cut between."""
    def chunk(n):
        return b"".join(b"%02x" % ((n * 37 + k * 11) % 256) for k in range(100))
    writes = b"".join(b"SELECT pg_catalog.lowrite(0, '\\x" + chunk(n) + b"');\n" for n in range(10))
    return (
        PG_HEADER + b"SELECT pg_catalog.lo_create('424201');\nSELECT pg_catalog.lo_create('424202');\n"
        b"ALTER LARGE OBJECT 424202 OWNER TO app_owner;\n\nBEGIN;\n\n"
        b"SELECT pg_catalog.lo_open('424201', 131072);\n" + writes + b"SELECT pg_catalog.lo_close(0);\n\n"
        b"SELECT pg_catalog.lo_open('424202', 131072);\n" + writes[: len(writes) // 3] +
        b"SELECT pg_catalog.lo_close(0);\n\nCOMMIT;\n\n"
        b"COMMENT ON LARGE OBJECT 424201 IS 'a large object; it''s here';\n"
    )


def pg_inserts():
    """--inserts, --rows-per-insert and --column-inserts output: heads up to VALUES, OVERRIDING
    SYSTEM VALUE, ON CONFLICT DO NOTHING, and literals with raw line breaks and a line «\\.»."""
    rows = b",\n\t".join(b"(%d, 'row %d; it''s', '{\"a\": %d}')" % (i, i, i) for i in range(30))
    return (
        PG_HEADER +
        b"INSERT INTO public.notes VALUES\n\t" + rows + b";\n"
        b"INSERT INTO public.notes VALUES (3, 'before\n\\.\nafter', NULL);\n"
        b"INSERT INTO public.audit (id, msg, ticket) OVERRIDING SYSTEM VALUE VALUES\n\t"
        + rows.replace(b"row", b"audit") + b" ON CONFLICT DO NOTHING;\n"
        b"INSERT INTO public.\"x$y$\" (delimiter, go, \"$tag$\") VALUES ('DELIMITER ;;', 1, '$tag$ not a quote');\n"
        b"INSERT INTO public.t VALUES (1, 'a\r\nb'), (2, E'\\\\.');\n"
    )


def pg_session_state():
    """State a later part must replay: default_tablespace, default_table_access_method, SET
    SESSION AUTHORIZATION around an ACL, an old dump's SET search_path and default_with_oids, and
    a transaction opened by hand."""
    rows = b"".join(b"%d\tr %d\n" % (i, i) for i in range(80))
    return (
        PG_HEADER + b"SET default_with_oids = false;\nSET search_path = \"Ledger\", pg_catalog;\n"
        b"SET default_tablespace = '';\nSET default_table_access_method = heap;\n"
        b"CREATE TABLE entries (id integer, memo text);\nCOPY entries (id, memo) FROM stdin;\n" + rows +
        b"\\.\n\nSET default_tablespace = fast;\nSET search_path = public, pg_catalog;\n"
        b"SET SESSION AUTHORIZATION \"Report \"\"Reader\"\"; x\";\n"
        b"GRANT SELECT ON TABLE \"Ledger\".\"Entries\" TO report_viewer;\nRESET SESSION AUTHORIZATION;\n"
        b"BEGIN;\nCOPY entries (id, memo) FROM stdin;\n" + rows + b"\\.\nCOMMIT;\n"
        b"START TRANSACTION;\nINSERT INTO entries VALUES (1, 'x;');\nEND;\n"
    )


def pg_handwritten():
    """Plainly PostgreSQL, but no pg_dump: a hand-written COPY in CSV whose quoted rows span
    lines, a COPY from a file (no data block), and dollar quotes."""
    csv = b"".join(b"%d,\"multi\nline; %d\",\"\\.\"\n" % (i, i) for i in range(40))
    return (
        b"CREATE TABLE t (a int, b text, c text);\n"
        b"COPY t FROM stdin WITH (FORMAT csv);\n" + csv + b"\\.\n"
        b"COPY t FROM '/tmp/none.csv';\nCOPY t TO stdout;\n"
        b"copy t (a) from stdin;\n1\n2\n\\.\n"
        b"DO $$ BEGIN RAISE NOTICE 'hello; %', 1; END $$;\nSELECT 1;\n"
    )


def pg_truncated_copy():
    """A dump cut off inside a COPY block: an error after the sound parts."""
    rows = b"".join(b"%d\trow %d; not a statement\n" % (i, i) for i in range(90))
    return PG_HEADER + b"CREATE TABLE public.t (a integer, b text);\nCOPY public.t (a, b) FROM stdin;\n" + rows


def pg_truncated_dollar():
    """A dump cut off inside a dollar quote."""
    return (PG_HEADER + b"SELECT 1;\n" * 60 + b"CREATE FUNCTION f() RETURNS text LANGUAGE sql AS $f$\n"
            + b"  SELECT 'never closed; $$';\n" * 40)


pg_split = {
    "pg-dump-header.sql": pg_dump_header(),
    "pg-copy-rows.sql": pg_copy_rows(),
    "pg-copy-crlf.sql": pg_copy_crlf(),
    "pg-dollar-quotes.sql": pg_dollar_quotes(),
    "pg-strings.sql": pg_strings(),
    "pg-strings-not-standard.sql": pg_strings_not_standard(),
    "pg-comments.sql": pg_comments(),
    "pg-begin-atomic.sql": pg_begin_atomic(),
    "pg-rule.sql": pg_rule(),
    "pg-reconnect.sql": pg_reconnect(),
    "pg-large-object.sql": pg_large_object(),
    "pg-inserts.sql": pg_inserts(),
    "pg-session-state.sql": pg_session_state(),
    "pg-handwritten.sql": pg_handwritten(),
    "pg-truncated-copy.sql": pg_truncated_copy(),
    "pg-truncated-dollar.sql": pg_truncated_dollar(),
    # «\.» after a row's text is data, not the end: the block runs to the end of the dump.
    "pg-copy-marker-after-text.sql": pg_copy_crlf().replace(b"\r\n", b"\n")[:2100] + b"\\.\nSELECT 1;\n",
    # A CRLF pg_dump whose COPY block a careless conversion closed with an LF marker.
    "pg-crlf-lf-marker.sql": pg_dump_header().replace(b"\n", b"\r\n").replace(b"\\.\r\n", b"\\.\n"),
}
for name, data in pg_split.items():
    assert len(data) < 4096, (name, len(data))
split.update(pg_split)


for folder, seeds in (("readingchain", reading), ("split", split)):
    path = os.path.join(HERE, "corpus", folder)
    os.makedirs(path, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(path, name), "wb") as f:
            f.write(data)
