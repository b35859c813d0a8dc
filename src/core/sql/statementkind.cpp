#include "core/sql/statementkind.h"

#include <string>

#include "core/sql/text.h"

namespace halvorix::core {

namespace {

bool isWordByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '@' || c == '.';
}

bool is(std::string_view word, std::string_view lower) { return equalsIgnoringCase(word, lower); }

// The variable an assignment sets, without its scope: «@@SESSION.autocommit» and «SESSION
// autocommit» give «autocommit».
std::string_view bareVariable(std::string_view v) {
  if (v.substr(0, 2) == "@@") {
    v.remove_prefix(2);
    for (std::string_view scope : {"session.", "local."}) {
      if (startsWithIgnoringCase(v, scope)) v.remove_prefix(scope.size());
    }
    return v;
  }
  for (std::string_view scope : {"session ", "local "}) {
    if (startsWithIgnoringCase(v, scope)) v = trimBlanks(v.substr(scope.size()));
  }
  return v;
}

bool isServerWideVariable(std::string_view v) {
  // SET DEFAULT ROLE and SET PASSWORD change an account: a second run may find it gone.
  if (is(v, "password") || startsWithIgnoringCase(v, "password ") ||
      startsWithIgnoringCase(v, "default role")) {
    return true;
  }
  for (std::string_view scope : {"global", "persist", "persist_only"}) {
    if (startsWithIgnoringCase(v, scope) && v.size() > scope.size() && isBlank(v[scope.size()]))
      return true;
    if (v.substr(0, 2) == "@@" && startsWithIgnoringCase(v.substr(2), scope) &&
        v.size() > scope.size() + 2 && v[scope.size() + 2] == '.')
      return true;
  }
  return false;
}

// The index of the first token after `i` that is not whitespace, or the number of tokens.
std::size_t nextSolid(const queryPart& part, std::size_t i) {
  while (++i < part.Tokens.size() && part.Tokens[i].Type == tokenTypeWhitespace) {
  }
  return i;
}

// A user variable's name, «@v», not a system variable's «@@v».
bool isUserVariable(std::string_view word) {
  return word.size() > 1 && word[0] == '@' && word[1] != '@';
}

// Calls `f` with every user variable that a SELECT assigns: the names after INTO, and those
// before «:=».
template <class F>
void forEachAssignedVariable(const queryPart& part, F&& f) {
  const std::size_t n = part.Tokens.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (part.Tokens[i].Type != tokenTypeLexeme) continue;
    const std::string_view word = part.Literal(i);
    if (equalsIgnoringCase(word, "into")) {
      // INTO @a, @b
      for (std::size_t k = nextSolid(part, i); k < n && isUserVariable(part.Literal(k));) {
        f(part.Literal(k));
        k = nextSolid(part, k);
        if (k >= n || part.Tokens[k].Type != tokenTypeComma) break;
        k = nextSolid(part, k);
      }
    } else if (isUserVariable(word)) {
      const std::size_t assign = word.find(":=");
      if (assign != std::string_view::npos) {
        f(word.substr(0, assign));
      } else {
        const std::size_t k = nextSolid(part, i);
        if (k < n && part.Literal(k).substr(0, 2) == ":=") f(word);
      }
    }
  }
}

void appendName(std::string& names, std::string_view name) {
  if (!names.empty()) names += ", ";
  names += name;
}

}  // namespace

bool assignsUserVariables(const queryPart& part) {
  bool any = false;
  forEachAssignedVariable(part, [&](std::string_view) { any = true; });
  return any;
}

std::string variablesSetFromQuery(const queryPart& part) {
  std::string names;
  if (part.Type != queryPartTypeSetQuery) return names;
  if (!part.Assignments.empty()) {
    // SET @v = (SELECT …): the assignments whose value holds a SELECT.
    for (const queryPart::assignment& a : part.Assignments) {
      if (!a.HasValue) continue;
      for (std::size_t i = 0; i < part.Tokens.size(); ++i) {
        const queryPart::tokenSpan& t = part.Tokens[i];
        if (t.Begin < a.ValueBegin || t.Begin >= a.ValueBegin + a.ValueSize) continue;
        if (t.Type == tokenTypeLexeme && equalsIgnoringCase(part.Literal(i), "select")) {
          appendName(names, part.Variable(a));
          break;
        }
      }
    }
    return names;
  }
  bool readsTable = false;
  for (std::size_t i = 0; i < part.Tokens.size() && !readsTable; ++i) {
    if (part.Tokens[i].Type != tokenTypeLexeme || !equalsIgnoringCase(part.Literal(i), "from")) {
      continue;
    }
    const std::size_t k = nextSolid(part, i);
    readsTable = k >= part.Tokens.size() || !equalsIgnoringCase(part.Literal(k), "dual");
  }
  if (readsTable) forEachAssignedVariable(part, [&](std::string_view v) { appendName(names, v); });
  return names;
}

leadingWords leadingWordsOf(const queryPart& part) {
  leadingWords out;
  std::string_view s = part.String();
  std::size_t i = 0;
  while (i < s.size() && out.count < 4) {
    const char c = s[i];
    if (isBlank(c) || c == '*' || c == '/') {
      // Blanks, and the «/*» and «*/» around a versioned comment or a block comment.
      if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
        const std::size_t mark = versionMarkLength(s.substr(i + 2));
        if (mark == 0 && !opensExecutableComment(i + 2 < s.size() ? s[i + 2] : -1, -1)) {
          const std::size_t end = s.find("*/", i + 2);  // a remark: skip it whole
          i = end == std::string_view::npos ? s.size() : end + 2;
          continue;
        }
        i += 2 + mark;
        continue;
      }
      ++i;
      continue;
    }
    // A line comment, which a statement keeps inside it.
    if (c == '#' || (c == '-' && s.substr(i, 2) == "--" && i + 2 < s.size() && isBlank(s[i + 2]))) {
      const std::size_t end = s.find('\n', i);
      i = end == std::string_view::npos ? s.size() : end + 1;
      continue;
    }
    if (c == ';' || !isWordByte(c)) break;
    std::size_t j = i;
    while (j < s.size() && isWordByte(s[j])) ++j;
    out.words[out.count++] = s.substr(i, j - i);
    i = j;
  }
  return out;
}

transactionEffect transactionEffectOf(const queryPart& part, bool implicitCommits) {
  if (part.Type == queryPartTypeSetQuery) {
    transactionEffect effect = transactionEffectNone;
    for (const auto& a : part.Assignments) {
      if (!a.HasValue || !is(bareVariable(part.Variable(a)), "autocommit")) continue;
      std::string_view v = part.Value(a);
      if (v.size() >= 2 && (v.front() == '\'' || v.front() == '"')) v = v.substr(1, v.size() - 2);
      // A value read from a variable may be 0: the work since may need a commit.
      effect = is(v, "1") || is(v, "on") || is(v, "true") ? transactionEffectAutocommitOn
                                                          : transactionEffectAutocommitOff;
    }
    return effect;
  }
  if (part.Type != queryPartTypeQuery && part.Type != queryPartTypeInsertStart) {
    return transactionEffectNone;
  }
  // INSERT and REPLACE, most of a dump's statements, neither begin nor end a transaction: their
  // first token tells, before any word is read.
  for (const queryPart::tokenSpan& t : part.Tokens) {
    if (t.Type == tokenTypeWhitespace) continue;
    if (t.Type == tokenTypeInsert || t.Type == tokenTypeReplace) return transactionEffectNone;
    break;
  }
  const leadingWords w = leadingWordsOf(part);
  if (w.count == 0) return transactionEffectNone;
  const std::string_view first = w.words[0];
  const std::string_view second = w.count > 1 ? w.words[1] : std::string_view();
  if (is(first, "start") && is(second, "transaction")) return transactionEffectBegin;
  if (is(first, "begin")) {
    // BEGIN alone, BEGIN WORK, BEGIN TRANSACTION, and SQLite's BEGIN DEFERRED TRANSACTION; not
    // MariaDB's BEGIN NOT ATOMIC, which opens a compound statement.
    if (w.count == 1 || is(second, "work") || is(second, "transaction") || is(second, "deferred") ||
        is(second, "immediate") || is(second, "exclusive")) {
      return transactionEffectBegin;
    }
    return transactionEffectNone;
  }
  if (is(first, "commit") || is(first, "end")) {
    return w.count == 1 || is(second, "work") || is(second, "transaction") ? transactionEffectEnd
                                                                           : transactionEffectNone;
  }
  if (is(first, "rollback")) {
    // ROLLBACK TO SAVEPOINT keeps the transaction open.
    return is(second, "to") ? transactionEffectNone : transactionEffectEnd;
  }
  if (!implicitCommits) return transactionEffectNone;
  if ((is(first, "create") || is(first, "drop")) && is(second, "temporary")) {
    return transactionEffectNone;
  }
  for (std::string_view ddl : {"create", "alter", "drop", "rename", "truncate"}) {
    if (is(first, ddl)) return transactionEffectImplicitCommit;
  }
  if (is(first, "lock") && (is(second, "tables") || is(second, "table"))) {
    return transactionEffectImplicitCommit;
  }
  return transactionEffectNone;
}

databaseEffect databaseEffectOf(const queryPart& part) {
  if (part.Type != queryPartTypeQuery) return databaseEffectNone;
  for (const queryPart::tokenSpan& t : part.Tokens) {
    if (t.Type == tokenTypeWhitespace) continue;
    // One-row INSERT statements, the bulk of some dumps, are told by their first token.
    if (t.Type == tokenTypeInsert || t.Type == tokenTypeReplace) return databaseEffectNone;
    break;
  }
  const leadingWords w = leadingWordsOf(part);
  if (w.count < 2 || !(is(w.words[1], "database") || is(w.words[1], "schema"))) {
    return databaseEffectNone;
  }
  if (is(w.words[0], "drop")) return databaseEffectDrop;
  if (is(w.words[0], "create")) return databaseEffectCreate;
  return databaseEffectNone;
}

bool setsServerWide(const queryPart& part) {
  if (part.Type != queryPartTypeSetQuery) return false;
  for (const auto& a : part.Assignments) {
    if (isServerWideVariable(part.Variable(a))) return true;
  }
  return false;
}

}  // namespace halvorix::core
