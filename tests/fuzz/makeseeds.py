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

for folder, seeds in (("readingchain", reading), ("split", split)):
    path = os.path.join(HERE, "corpus", folder)
    os.makedirs(path, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(path, name), "wb") as f:
            f.write(data)
