#include "core/sql/statementkind.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/sql/dialect.h"
#include "core/sql/variable.h"
#include "tests/core/rooms.h"
#include "tests/core/sql/partreaders.h"

namespace halvorix::test {
namespace {

TransactionEffect effectOf(const std::string& statement, bool implicitCommits = true) {
  const std::vector<QueryPart> parts = testing::partsOf(statement);  // the first one counts
  return parts.empty() ? TransactionEffect::None : transactionEffectOf(parts[0], implicitCommits);
}

TEST(StatementKind, TransactionOpenersAndClosers) {
  const struct {
    const char* statement;
    TransactionEffect want;
  } cases[] = {
      {"START TRANSACTION;", TransactionEffect::Begin},
      {"start transaction with consistent snapshot;", TransactionEffect::Begin},
      {"BEGIN;", TransactionEffect::Begin},
      {"BEGIN WORK;", TransactionEffect::Begin},
      {"BEGIN TRANSACTION;", TransactionEffect::Begin},
      {"BEGIN IMMEDIATE TRANSACTION;", TransactionEffect::Begin},
      {"BEGIN NOT ATOMIC SELECT 1; END;", TransactionEffect::None},  // a compound statement
      {"COMMIT;", TransactionEffect::End},
      {"commit work;", TransactionEffect::End},
      {"ROLLBACK;", TransactionEffect::End},
      {"ROLLBACK TO SAVEPOINT a;", TransactionEffect::None},
      {"END TRANSACTION;", TransactionEffect::End},
      {"SET autocommit=0;", TransactionEffect::AutocommitOff},
      {"SET @@autocommit = 0;", TransactionEffect::AutocommitOff},
      {"SET SESSION autocommit = OFF;", TransactionEffect::AutocommitOff},
      {"/*!40101 SET @OLD_AUTOCOMMIT=@@AUTOCOMMIT, @@AUTOCOMMIT=0 */;",
       TransactionEffect::AutocommitOff},
      {"SET AUTOCOMMIT = 1;", TransactionEffect::AutocommitOn},
      {"SET autocommit='ON';", TransactionEffect::AutocommitOn},
      {"SET autocommit=@OLD_AUTOCOMMIT;", TransactionEffect::AutocommitOff},  // may be 0
      {"SET @autocommit=0;", TransactionEffect::None},  // a user variable of that name
      {"SET SESSION\tautocommit = 0;", TransactionEffect::AutocommitOff},
      {"SET `autocommit` = 0;", TransactionEffect::AutocommitOff},
      {"SET GLOBAL autocommit = 0;", TransactionEffect::None},  // other sessions' default
      {"SET @@global.autocommit = 0;", TransactionEffect::None},
      {"CREATE TABLE t (a int);", TransactionEffect::ImplicitCommit},
      {"/*!40000 ALTER TABLE `t` DISABLE KEYS */;", TransactionEffect::ImplicitCommit},
      {"DROP TABLE IF EXISTS t;", TransactionEffect::ImplicitCommit},
      {"CREATE TEMPORARY TABLE t (a int);", TransactionEffect::None},
      // A statement keeps the line comments inside it; its words are read past them.
      {"CREATE -- kept\nTEMPORARY TABLE t (a int);", TransactionEffect::None},
      {"start# kept\ntransaction;", TransactionEffect::Begin},
      {"LOCK TABLES `t` WRITE;", TransactionEffect::ImplicitCommit},
      {"TRUNCATE t;", TransactionEffect::ImplicitCommit},
      {"RENAME TABLE a TO b;", TransactionEffect::ImplicitCommit},
      {"INSERT INTO t VALUES (1);", TransactionEffect::None},
      {"\n  REPLACE INTO t VALUES (1);", TransactionEffect::None},
      {"SELECT 1;", TransactionEffect::None},
  };
  for (const auto& c : cases) EXPECT_EQ(effectOf(c.statement), c.want) << c.statement;
  // SQLite commits nothing before DDL: its dump wraps CREATE TABLE in its one transaction.
  EXPECT_EQ(effectOf("CREATE TABLE t (a int);", false), TransactionEffect::None);
}

// The one reader of a SET target that statement kinds and session settings share.
TEST(Variable, ScopeAndName) {
  const struct {
    const char* target;
    VariableScope scope;
    const char* name;
    bool plain;
  } cases[] = {
      {"autocommit", VariableScope::Session, "autocommit", true},
      {"SESSION sql_mode", VariableScope::Session, "sql_mode", true},
      {"local\t  sql_mode", VariableScope::Session, "sql_mode", true},
      {"@@sql_mode", VariableScope::Session, "sql_mode", true},
      {"@@SESSION.sql_mode", VariableScope::Session, "sql_mode", true},
      {"@@local.sql_mode", VariableScope::Session, "sql_mode", true},
      {"GLOBAL max_connections", VariableScope::Global, "max_connections", true},
      {"@@global.max_connections", VariableScope::Global, "max_connections", true},
      {"PERSIST x", VariableScope::Persist, "x", true},
      {"@@persist.x", VariableScope::Persist, "x", true},
      {"persist_only x", VariableScope::PersistOnly, "x", true},
      {"@@PERSIST_ONLY.x", VariableScope::PersistOnly, "x", true},
      {"@saved_cs_client", VariableScope::User, "saved_cs_client", true},
      {"@`odd name`", VariableScope::User, "odd name", false},
      {"`time_zone`", VariableScope::Session, "time_zone", true},
      {"session", VariableScope::Session, "session", true},  // a variable of that name
      {"globalx", VariableScope::Session, "globalx", true},
      {"@@session.", VariableScope::Session, "", false},
      {"NAMES utf8mb4", VariableScope::Session, "NAMES utf8mb4", false},
      {"a.b", VariableScope::Session, "a.b", false},
      {"``", VariableScope::Session, "``", false},
  };
  for (const auto& c : cases) {
    const Variable v = variableOf(c.target);
    EXPECT_EQ(v.scope, c.scope) << c.target;
    EXPECT_EQ(v.name, c.name) << c.target;
    EXPECT_EQ(v.hasPlainName(), c.plain) << c.target;
  }
}

TEST(StatementKind, ServerWideSettings) {
  const struct {
    const char* statement;
    bool want;
  } cases[] = {
      {"SET GLOBAL max_connections = 10;", true},
      {"SET @@GLOBAL.GTID_PURGED=/*!80000 '+'*/ 'abc:1-5';", true},
      {"/*!40101 SET @@global.time_zone = '+00:00' */;", true},
      {"SET PERSIST max_connections = 10;", true},
      {"SET PERSIST_ONLY back_log = 100;", true},
      {"SET @a = 1, GLOBAL x = 2;", true},
      {"SET @@SESSION.SQL_LOG_BIN= 0;", false},
      {"SET NAMES utf8mb4;", false},
      {"SET @globalish = 1;", false},
      {"/*!80001 SET DEFAULT ROLE 'r' FOR 'u'@'%' */;", true},
      {"SET PASSWORD FOR 'u'@'%' = PASSWORD('x');", true},
      {"SET ROLE r;", false},
  };
  for (const auto& c : cases) {
    const std::vector<QueryPart> parts = testing::partsOf(c.statement);
    ASSERT_EQ(parts.size(), 1u) << c.statement;
    EXPECT_EQ(setsServerWide(parts[0]), c.want) << c.statement;
  }
}

// A SELECT that assigns user variables is session state; one that reads a table to do it, like a
// SET whose value is a query, gives a different value when a later part runs it again.
TEST(StatementKind, VariablesSetBySelectAndFromQueries) {
  const struct {
    const char* statement;
    bool setting;           // the parser takes it for session state
    const char* fromQuery;  // the variables it sets from a query
  } cases[] = {
      {"SELECT COALESCE(CURRENT_ROLE(),'NONE') INTO @current_role;", true, ""},
      {"select 'x' into @label;", true, ""},
      {"SELECT a, b FROM t WHERE id = 1 INTO @a, @b;", true, "@a, @b"},
      {"SELECT COUNT(*) INTO @n FROM `t`;", true, "@n"},
      {"SELECT @v := 1, @w:=2;", true, ""},
      {"SELECT @v := MAX(id) FROM t;", true, "@v"},
      {"SELECT 1 INTO @one FROM DUAL;", true, ""},
      {"SET @base := (SELECT COUNT(*) FROM t), @k = 1;", true, "@base"},
      {"SET @k = 'select';", true, ""},
      {"SELECT a INTO OUTFILE '/tmp/a' FROM t;", false, ""},
      {"SELECT @v, @@sql_mode FROM t;", false, ""},
      {"SELECT 'INTO @v' FROM t;", false, ""},
  };
  for (const auto& c : cases) {
    const std::vector<QueryPart> parts = testing::partsOf(c.statement);
    ASSERT_EQ(parts.size(), 1u) << c.statement;
    EXPECT_EQ(parts[0].type == QueryPartType::Set, c.setting) << c.statement;
    EXPECT_EQ(variablesSetFromQuery(parts[0]), c.fromQuery) << c.statement;
  }
  // SQLite's «@name» is a parameter, never a variable.
  const std::vector<QueryPart> sqlite =
      testing::partsOf("PRAGMA foreign_keys=OFF;\nBEGIN TRANSACTION;\nSELECT @a := 1;\n");
  ASSERT_EQ(sqlite.size(), 3u);
  EXPECT_EQ(sqlite[2].type, QueryPartType::Statement);
}

TEST(StatementKind, DialectByTheFirstStatements) {
  const struct {
    const char* beginning;
    Dialect want;
  } cases[] = {
      {"-- MySQL dump 10.13\n/*!40101 SET NAMES utf8 */;\n", Dialect::MySQL},
      {"SET SQL_MODE = \"NO_AUTO_VALUE_ON_ZERO\";\nSTART TRANSACTION;\n", Dialect::MySQL},
      {"PRAGMA foreign_keys=OFF;\nBEGIN TRANSACTION;\nCREATE TABLE t(a);\n", Dialect::SQLite},
      {"\xEF\xBB\xBF-- made by hand\nBEGIN TRANSACTION;\nCOMMIT;\n", Dialect::SQLite},
      {"BEGIN;\nINSERT INTO t VALUES (1);\nCOMMIT;\n", Dialect::MySQL},
      {"--\n-- PostgreSQL database dump\n--\n\nSET statement_timeout = 0;\n", Dialect::PostgreSQL},
      {"SET client_encoding = 'UTF8';\nSET standard_conforming_strings = on;\n",
       Dialect::PostgreSQL},
      {"COPY public.t (a, b) FROM stdin;\n1\tx\n\\.\n", Dialect::PostgreSQL},
      // Written by hand, and plainly PostgreSQL's: COPY data, psql's commands, dollar quotes.
      {"CREATE TABLE t (a int);\ncopy t (a) from STDIN;\r\n1\r\n\\.\r\n", Dialect::PostgreSQL},
      {"\\set ON_ERROR_STOP on\nCREATE TABLE t (a int);\n", Dialect::PostgreSQL},
      {"CREATE TABLE t (a int);\nCREATE FUNCTION f() RETURNS int AS $$ SELECT 1 $$ LANGUAGE sql;\n",
       Dialect::PostgreSQL},
      {"DO $$ BEGIN RAISE NOTICE 'x'; END $$;\n", Dialect::PostgreSQL},
      // MySQL's routines end with «$$» under their DELIMITER; a text that speaks of COPY is data.
      {"DELIMITER $$\nCREATE FUNCTION f() RETURNS INT\nBEGIN\n RETURN 1;\nEND$$\nDELIMITER ;\n"
       "-- AS $$ DO $$\n",
       Dialect::MySQL},
      {"INSERT INTO t VALUES ('COPY t FROM stdin; \\connect x AS $$');\n", Dialect::MySQL},
      // Published sample scripts: psql's short \c after CREATE DATABASE; one transaction around
      // PostgreSQL's types; a Windows path in standard strings.
      {"/*****\n  Creates the sample database.\n*****/\nDROP DATABASE IF EXISTS shop;\n\nCREATE "
       "DATABASE shop;\n\n\n\\c shop;\n\nCREATE TABLE album (id INT NOT NULL);\n",
       Dialect::PostgreSQL},
      {"BEGIN;\n\nSET client_encoding = 'LATIN1';\n\nCREATE TABLE city (id integer NOT NULL);\n",
       Dialect::PostgreSQL},
      {"BEGIN;\nCREATE TABLE t (id serial PRIMARY KEY, at timestamp with time zone);\n",
       Dialect::PostgreSQL},
      {"CREATE TABLE p (path varchar(40));\nINSERT INTO p VALUES ('C:\\dir\\'), ('x''y\\');\n",
       Dialect::PostgreSQL},
      // MySQL's texts: an escaped quote, a doubled backslash at the end; beside MySQL's marks, a
      // backslash before a quote and «,» is MySQL's escape.
      {"INSERT INTO t VALUES ('it\\'s', 'C:\\\\dir\\\\');\n", Dialect::MySQL},
      {"INSERT INTO `t` VALUES ('a\\', 'b');\n", Dialect::MySQL},
      {"BEGIN;\nCREATE TABLE t (a int, b bytea) ENGINE=InnoDB;\n", Dialect::MySQL},
  };
  for (const auto& c : cases) EXPECT_EQ(dialectOf(c.beginning), c.want) << c.beginning;
}

}  // namespace
}  // namespace halvorix::test
