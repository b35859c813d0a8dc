#pragma once

#include <cstdint>
#include <string_view>

#include "core/sql/querypart.h"

namespace halvorix::sql {

// What a statement does to the transaction of its session, as far as splitting cares: a part file
// that ends while a transaction may hold uncommitted work must commit it, or the session's end
// rolls the work back.
enum class TransactionEffect : std::uint8_t {
  None,
  Begin,           // START TRANSACTION; BEGIN, BEGIN WORK, BEGIN TRANSACTION
  End,             // COMMIT, ROLLBACK
  ImplicitCommit,  // DDL on tables, databases, views, routines, ...; LOCK TABLES
  AutocommitOff,   // SET autocommit, in any of its forms
  AutocommitOn,    // SET autocommit = 1 (commits what is open)
};

// The effect of a statement. `implicitCommits`: whether the dialect commits before DDL (MySQL and
// MariaDB do; SQLite does not).
TransactionEffect transactionEffectOf(const QueryPart& part, bool implicitCommits);

// What a statement does to whole databases, as far as splitting cares: after a DROP DATABASE the
// database a user imports into is gone until a statement creates or selects one.
enum class DatabaseEffect : std::uint8_t {
  None,
  Drop,    // DROP DATABASE, DROP SCHEMA
  Create,  // CREATE DATABASE, CREATE SCHEMA
};
DatabaseEffect databaseEffectOf(const QueryPart& part);

// Whether a SET statement changes the server rather than the session (SET GLOBAL, SET
// @@GLOBAL.x, SET PERSIST, SET PERSIST_ONLY) or an account (SET DEFAULT ROLE, SET PASSWORD): it
// runs once, where it stands, and is never repeated.
bool setsServerWide(const QueryPart& part);

// Whether a SELECT statement assigns user variables: «SELECT … INTO @v» (not INTO OUTFILE or a
// local variable) or «SELECT @v := …». They are session state like SET @v.
bool assignsUserVariables(const QueryPart& part);

// The user variables that a statement sets from a query, «@a, @b», or nothing: a SET whose value
// holds a SELECT, a SELECT that assigns variables and reads a table (FROM, but not FROM DUAL).
// Run again in a later session, it reads the data as it stands then.
std::string variablesSetFromQuery(const QueryPart& part);

// The first words of a statement, after blanks, block comments and a versioned comment's opener
// («/*!40101 »), lower-cased; at most `n` of them, up to its terminator.
struct LeadingWords {
  std::string_view words[4];
  int count = 0;
};
LeadingWords leadingWordsOf(const QueryPart& part);

}  // namespace halvorix::sql
