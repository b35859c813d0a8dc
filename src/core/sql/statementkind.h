#pragma once

#include <cstdint>
#include <string_view>

#include "core/sql/dialectrules.h"
#include "core/sql/partdescription.h"
#include "core/sql/querypart.h"
#include "core/sql/text.h"

namespace halvorix::sql {

// The effect of a statement. `implicitCommits`: whether the dialect commits before DDL (MySQL and
// MariaDB do; SQLite does not); `comments`: the dialect's, skipped between its words.
TransactionEffect transactionEffectOf(const QueryPart& part, bool implicitCommits,
                                      CommentRules comments = mysqlComments);

DatabaseEffect databaseEffectOf(const QueryPart& part, CommentRules comments = mysqlComments);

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

// The first words of a statement (at most four, up to its terminator), after blanks, the
// comments of `comments` and a versioned comment's opener («/*!40101 »).
struct LeadingWords {
  std::string_view words[4];
  int count = 0;
};
LeadingWords leadingWordsOf(const QueryPart& part, CommentRules comments = mysqlComments);

// Tells what `part` does, as the rooms after core/sql ask it, by the rules of its dialect: read
// once, when the parser has read the part (or the placement has made one, a piece of a large
// object's write). Rows and finishing clauses tell nothing.
PartDescription describePart(const QueryPart& part, const DialectRules& rules);

}  // namespace halvorix::sql
