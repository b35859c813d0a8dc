/*
 * Reads one parsed part of a dump and reports what it does to the session around it: transactions,
 * databases, variables, grants, large objects. describePart is the entry that ties the rest
 * together: it branches on the part's type, lets describeStatement or describeSet fill a
 * description and its names, and settles the head of an INSERT itself. Two ways of reading serve
 * the checks: leadingWordsOf takes words from the raw text, while the variable searches walk the
 * scanner's tokens. The functions keep no state between calls, so a change that one part makes is
 * not remembered for the next.
 */
#include "core/sql/statementkind.h"

#include <string>

#include "core/sql/psqlstatement.h"
#include "core/sql/sessionobjects.h"
#include "core/sql/text.h"
#include "core/sql/variable.h"

namespace halvorix::sql {

namespace {

// «@» and «.» count so that «@@SESSION.x» stays one word. Quotes, grave accents, parentheses and
// «=» do not, and leadingWordsOf ends its reading at them.
bool isWordByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '@' || c == '.';
}

bool is(std::string_view word, std::string_view lower) { return equalsIgnoringCase(word, lower); }

// Takes the target as written, because the account forms are not variables with a scope and have
// to be matched before variableOf reads it. The blank in «password » admits «PASSWORD FOR u» but
// keeps out a longer name such as «password_history».
bool isServerWideVariable(std::string_view v) {
  // SET DEFAULT ROLE and SET PASSWORD change an account: a second run may find it gone.
  if (is(v, "password") || startsWithIgnoringCase(v, "password ") ||
      startsWithIgnoringCase(v, "default role")) {
    return true;
  }
  const VariableScope scope = variableOf(v).scope;
  return scope == VariableScope::Global || scope == VariableScope::Persist ||
         scope == VariableScope::PersistOnly;
}

// The index of the first token after `i` that is not whitespace, or the number of tokens.
std::size_t nextSolid(const QueryPart& part, std::size_t i) {
  // The step comes before the test, so the token at `i` itself is not looked at. Callers pass an
  // `i` below the number of tokens and must compare the result with that number before they use it
  // as an index.
  while (++i < part.tokens.size() && part.tokens[i].type == TokenType::Whitespace) {
  }
  return i;
}

// A user variable's name, «@v», not a system variable's «@@v».
bool isUserVariable(std::string_view word) {
  // A lone «@» is refused by the size test. The rest of the word is not checked, so «@v:=1» passes
  // too, and forEachAssignedVariable cuts the name out of it.
  return word.size() > 1 && word[0] == '@' && word[1] != '@';
}

// Calls `f` with every user variable that a SELECT assigns: the names after INTO, and those
// before «:=».
template <class F>
void forEachAssignedVariable(const QueryPart& part, F&& f) {
  const std::size_t n = part.tokens.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (part.tokens[i].type != TokenType::Word) continue;
    const std::string_view word = part.literal(i);
    if (equalsIgnoringCase(word, "into")) {
      // INTO @a, @b
      for (std::size_t k = nextSolid(part, i); k < n && isUserVariable(part.literal(k));) {
        // The outer loop meets these same words again, but a name in an INTO list has no «:=» in
        // it or after it, so it is not reported twice. INTO OUTFILE fails the test for a user
        // variable at once and reports nothing.
        f(part.literal(k));
        k = nextSolid(part, k);
        if (k >= n || part.tokens[k].type != TokenType::Comma) break;
        k = nextSolid(part, k);
      }
    } else if (isUserVariable(word)) {
      // The scanner may leave the operator inside the word or after it. «@v:=1» is cut to «@v»
      // here; for «@v := 1» and «@v :=1» the next solid token is the one that begins with «:=».
      const std::size_t assign = word.find(":=");
      if (assign != std::string_view::npos) {
        f(word.substr(0, assign));
      } else {
        const std::size_t k = nextSolid(part, i);
        if (k < n && part.literal(k).substr(0, 2) == ":=") f(word);
      }
    }
  }
}

void appendName(std::string& names, std::string_view name) {
  if (!names.empty()) names += ", ";
  names += name;
}

}  // namespace

// Looks at neither the part's type nor its first word, so the caller has to know that the part is
// a SELECT.
bool assignsUserVariables(const QueryPart& part) {
  bool any = false;
  forEachAssignedVariable(part, [&](std::string_view) { any = true; });
  return any;
}

std::string variablesSetFromQuery(const QueryPart& part) {
  std::string names;
  if (part.type != QueryPartType::Set) return names;
  // A part of type Set with assignments is judged value by value; one without them is read below
  // as a SELECT that assigns.
  if (!part.assignments.empty()) {
    // SET @v = (SELECT …): the assignments whose value holds a SELECT.
    for (const QueryPart::Assignment& a : part.assignments) {
      if (!a.hasValue) continue;
      for (std::size_t i = 0; i < part.tokens.size(); ++i) {
        const QueryPart::TokenSpan& t = part.tokens[i];
        // A token belongs to the value in which it begins: with valueBegin 9 and valueSize 10,
        // those that begin at bytes 9 to 18. The first SELECT found ends the search, so a value
        // with several subqueries gives its name once.
        if (t.begin < a.valueBegin || t.begin >= a.valueBegin + a.valueSize) continue;
        if (t.type == TokenType::Word && equalsIgnoringCase(part.literal(i), "select")) {
          appendName(names, part.variable(a));
          break;
        }
      }
    }
    return names;
  }
  bool readsTable = false;
  for (std::size_t i = 0; i < part.tokens.size() && !readsTable; ++i) {
    if (part.tokens[i].type != TokenType::Word || !equalsIgnoringCase(part.literal(i), "from")) {
      continue;
    }
    const std::size_t k = nextSolid(part, i);
    // A FROM with nothing after it counts as reading a table, the cautious answer. «SELECT @a := 1
    // FROM dual» reads none, but the loop goes on, so a later FROM in the same text can still
    // decide otherwise.
    readsTable = k >= part.tokens.size() || !equalsIgnoringCase(part.literal(k), "dual");
  }
  if (readsTable) forEachAssignedVariable(part, [&](std::string_view v) { appendName(names, v); });
  return names;
}

LeadingWords leadingWordsOf(const QueryPart& part, CommentRules comments) {
  LeadingWords out;
  std::string_view s = part.text();
  std::size_t i = 0;
  while (i < s.size() && out.count < 4) {
    // Blanks and comments, which a statement keeps inside it.
    const std::size_t skipped = blanksAndCommentsLength(s.substr(i), comments);
    if (skipped > 0) {
      i += skipped;
      continue;
    }
    const char c = s[i];
    // The «/*!40101» that opens a versioned comment, and the «*/» that closes one.
    if (c == '/' && s.substr(i + 1, 1) == "*") {
      i += 2 + versionMarkLength(s.substr(i + 2));
      continue;
    }
    if (c == '*' || c == '/') {
      ++i;
      continue;
    }
    // Whatever cannot stand in a word ends the reading with the words found so far: «(SELECT 1)»
    // gives none.
    if (c == ';' || !isWordByte(c)) break;
    std::size_t j = i;
    while (j < s.size() && isWordByte(s[j])) ++j;
    out.words[out.count++] = s.substr(i, j - i);
    i = j;
  }
  return out;
}

TransactionEffect transactionEffectOf(const QueryPart& part, bool implicitCommits,
                                      CommentRules comments) {
  if (part.type == QueryPartType::Set) {
    TransactionEffect effect = TransactionEffect::None;
    // A later assignment of autocommit overrides an earlier one in the same SET, so the loop runs
    // to the end.
    for (const auto& a : part.assignments) {
      if (!a.hasValue) continue;
      const Variable variable = variableOf(part.variable(a));
      // A GLOBAL autocommit leaves the running session as it is, and «@autocommit» is a user
      // variable.
      if (variable.scope != VariableScope::Session || !is(variable.name, "autocommit")) continue;
      std::string_view v = part.value(a);
      // The size test keeps a lone quote from making size() - 2 wrap around. «'1'» becomes «1».
      if (v.size() >= 2 && (v.front() == '\'' || v.front() == '"')) v = v.substr(1, v.size() - 2);
      // A value read from a variable may be 0: the work since may need a commit.
      effect = is(v, "1") || is(v, "on") || is(v, "true") ? TransactionEffect::AutocommitOn
                                                          : TransactionEffect::AutocommitOff;
    }
    return effect;
  }
  if (part.type != QueryPartType::Statement && part.type != QueryPartType::InsertHead) {
    return TransactionEffect::None;
  }
  // INSERT and REPLACE, most of a dump's statements, neither begin nor end a transaction: their
  // first token tells, before any word is read.
  for (const QueryPart::TokenSpan& t : part.tokens) {
    if (t.type == TokenType::Whitespace) continue;
    if (t.type == TokenType::Insert || t.type == TokenType::Replace) return TransactionEffect::None;
    break;
  }
  const LeadingWords w = leadingWordsOf(part, comments);
  if (w.count == 0) return TransactionEffect::None;
  const std::string_view first = w.words[0];
  // An absent second word is an empty view, which equals none of the words compared below.
  const std::string_view second = w.count > 1 ? w.words[1] : std::string_view();
  if (is(first, "start") && is(second, "transaction")) return TransactionEffect::Begin;
  if (is(first, "begin")) {
    // BEGIN alone, BEGIN WORK, BEGIN TRANSACTION, and SQLite's BEGIN DEFERRED TRANSACTION; not
    // MariaDB's BEGIN NOT ATOMIC, which opens a compound statement.
    if (w.count == 1 || is(second, "work") || is(second, "transaction") || is(second, "deferred") ||
        is(second, "immediate") || is(second, "exclusive")) {
      return TransactionEffect::Begin;
    }
    return TransactionEffect::None;
  }
  // END is another word for COMMIT in SQLite and PostgreSQL. A different second word gives None,
  // as in «COMMIT PREPARED», which does not end the session's own transaction.
  if (is(first, "commit") || is(first, "end")) {
    return w.count == 1 || is(second, "work") || is(second, "transaction")
               ? TransactionEffect::End
               : TransactionEffect::None;
  }
  if (is(first, "rollback")) {
    // ROLLBACK TO SAVEPOINT keeps the transaction open.
    return is(second, "to") ? TransactionEffect::None : TransactionEffect::End;
  }
  if (!implicitCommits) return TransactionEffect::None;
  // Must come before the loop over the DDL words, which would take «CREATE TEMPORARY TABLE» for a
  // commit by its first word; MySQL does not commit for temporary tables.
  if ((is(first, "create") || is(first, "drop")) && is(second, "temporary")) {
    return TransactionEffect::None;
  }
  for (std::string_view ddl : {"create", "alter", "drop", "rename", "truncate"}) {
    if (is(first, ddl)) return TransactionEffect::ImplicitCommit;
  }
  if (is(first, "lock") && (is(second, "tables") || is(second, "table"))) {
    return TransactionEffect::ImplicitCommit;
  }
  return TransactionEffect::None;
}

DatabaseEffect databaseEffectOf(const QueryPart& part, CommentRules comments) {
  if (part.type != QueryPartType::Statement) return DatabaseEffect::None;
  for (const QueryPart::TokenSpan& t : part.tokens) {
    if (t.type == TokenType::Whitespace) continue;
    // One-row INSERT statements, the bulk of some dumps, are told by their first token.
    if (t.type == TokenType::Insert || t.type == TokenType::Replace) return DatabaseEffect::None;
    break;
  }
  const LeadingWords w = leadingWordsOf(part, comments);
  // The object's kind stands right after the verb, so IF EXISTS does not get in the way. SCHEMA is
  // MySQL's synonym for DATABASE.
  if (w.count < 2 || !(is(w.words[1], "database") || is(w.words[1], "schema"))) {
    return DatabaseEffect::None;
  }
  if (is(w.words[0], "drop")) return DatabaseEffect::Drop;
  if (is(w.words[0], "create")) return DatabaseEffect::Create;
  return DatabaseEffect::None;
}

bool setsServerWide(const QueryPart& part) {
  if (part.type != QueryPartType::Set) return false;
  // One such assignment marks the whole SET, even beside session variables. Unlike the other
  // loops, this one does not ask for a value, since «DEFAULT ROLE r TO u» has no «=».
  for (const auto& a : part.assignments) {
    if (isServerWideVariable(part.variable(a))) return true;
  }
  return false;
}

namespace {

// Whether the first token of a part other than whitespace is INSERT or REPLACE: a statement that
// does nothing the description tells, most of a dump's.
bool beginsWithInsert(const QueryPart& part) {
  for (const QueryPart::TokenSpan& t : part.tokens) {
    if (t.type == TokenType::Whitespace) continue;
    return t.type == TokenType::Insert || t.type == TokenType::Replace;
  }
  return false;
}

// psql's variables: «\set» and «\unset» lines, and statements that «\gset» ends.
void describePsqlVariables(const QueryPart& part, PartDescription& d,
                           PartDescription::Names& names) {
  if (part.clientCommand) {
    const PsqlVariableCommand command = psqlVariableCommandOf(part.text());
    if (command.name.empty()) return;
    d.psqlVariable = command.unset ? PsqlVariableStep::Unset : PsqlVariableStep::Set;
    names.psqlVariables = command.name;
    return;
  }
  // A statement closed by its terminator was not ended by «\gset», so the text need not be
  // searched.
  if (part.tokens.empty() || part.tokens.back().type == TokenType::Terminator) return;
  std::string variables = gsetVariablesOf(part);
  if (variables.empty()) {
    if (part.text().find("\\gset") == std::string::npos) return;
    // «\gset» is there but no names were obtained, so a general phrase stands in for them and the
    // step is still reported.
    variables = "psql's variables";
  }
  d.psqlVariable = PsqlVariableStep::SetFromQuery;
  names.psqlVariables = std::move(variables);
}

void describeStatement(const QueryPart& part, const DialectRules& rules, PartDescription& d,
                       PartDescription::Names& names) {
  // Comes before the return for INSERT, because «INSERT … RETURNING id \gset» sets variables as
  // well.
  if (rules.psqlStatements) describePsqlVariables(part, d, names);
  if (beginsWithInsert(part)) return;
  const CommentRules comments = rules.lexicon.comments();
  d.transaction = transactionEffectOf(part, rules.implicitCommits, comments);
  d.database = databaseEffectOf(part, comments);
  if (rules.authorizationBlocks && grantsOrRevokes(part)) d.acl = AclStep::GrantOrRevoke;
  if (rules.largeObjects) {
    LargeObjectCall call = largeObjectCallOf(part);
    switch (call.kind) {
      case LargeObjectCall::Kind::None:
        break;
      case LargeObjectCall::Kind::Open:
        d.largeObject = LargeObjectStep::Open;
        names.largeObjectOid = std::move(call.oid);
        break;
      case LargeObjectCall::Kind::Write:
        d.largeObject = LargeObjectStep::Write;
        d.largeObjectBytes = call.bytes;
        d.largeObjectBytesKnown = call.known;
        break;
      case LargeObjectCall::Kind::Close:
        d.largeObject = LargeObjectStep::Close;
        break;
    }
  }
  SessionObjectChange objects = sessionObjectChangeOf(part);
  d.sessionObject = objects.step;
  names.sessionObjects = std::move(objects.names);
}

void describeSet(const QueryPart& part, const DialectRules& rules, PartDescription& d,
                 PartDescription::Names& names) {
  d.transaction = transactionEffectOf(part, rules.implicitCommits, rules.lexicon.comments());
  if (rules.settingsByName || rules.authorizationBlocks) names.setting = settingOf(part);
  if (rules.authorizationBlocks && names.setting == "session authorization") {
    const LeadingWords w = leadingWordsOf(part, rules.lexicon.comments());
    // The setting's name alone does not tell SET from another verb such as RESET, so the first
    // word is read from the text.
    if (w.count > 0 && equalsIgnoringCase(w.words[0], "set")) d.acl = AclStep::Authorization;
  }
  // Where settings go by name, the scopes and user variables examined below are left alone.
  if (rules.settingsByName) return;
  d.serverWide = setsServerWide(part);
  // A server-wide SET is not repeated, so its query needs no mention: «SET GLOBAL x = (SELECT …)»
  // gives serverWide and an empty setFromQuery.
  if (!d.serverWide) names.setFromQuery = variablesSetFromQuery(part);
}

// A field added to Names needs a test here too, or describePart would drop the names of a part
// that has that field alone.
bool emptyNames(const PartDescription::Names& n) {
  return n.setting.empty() && n.setFromQuery.empty() && n.largeObjectOid.empty() &&
         n.sessionObjects.empty() && n.psqlVariables.empty();
}

}  // namespace

PartDescription describePart(const QueryPart& part, const DialectRules& rules) {
  PartDescription d;
  PartDescription::Names names;
  switch (part.type) {
    case QueryPartType::InsertHead:
      // A head followed by rows ends with VALUES (and whitespace); one that ends with «;» is a
      // whole statement.
      d.rowsFollow = part.copy;
      // With `copy` set the loop does not run and the answer stays true. Otherwise the last solid
      // token decides, and a head without one gives false.
      for (std::size_t i = part.tokens.size(); i-- > 0 && !part.copy;) {
        if (part.tokens[i].type == TokenType::Whitespace) continue;
        d.rowsFollow = part.tokens[i].type == TokenType::Values;
        break;
      }
      return d;
    case QueryPartType::Statement:
      describeStatement(part, rules, d, names);
      break;
    case QueryPartType::Set:
      describeSet(part, rules, d, names);
      break;
    default:
      return d;
  }
  // The names are allocated apart and only when there are some, which spares the other parts the
  // cost.
  if (!emptyNames(names))
    d.names = std::make_shared<const PartDescription::Names>(std::move(names));
  return d;
}

}  // namespace halvorix::sql
