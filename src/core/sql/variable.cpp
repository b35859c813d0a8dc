/*
 * Splits the target of an assignment into scope and bare name by its prefix: «@@», a single «@»,
 * or a scope word before a blank. Without a known scope word, a system variable counts as the
 * session's. The name is a view into the caller's text, which must outlive it.
 */
#include "core/sql/variable.h"

#include "core/sql/text.h"

namespace halvorix::sql {

namespace {

struct ScopeName {
  std::string_view word;  // lower case
  VariableScope scope;
};

constexpr ScopeName scopeNames[] = {
    {"session", VariableScope::Session}, {"local", VariableScope::Session},
    {"global", VariableScope::Global},   {"persist_only", VariableScope::PersistOnly},
    {"persist", VariableScope::Persist},
};

constexpr bool isNameByte(char c) noexcept {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '$';
}

}  // namespace

bool Variable::hasPlainName() const noexcept {
  if (name.empty()) return false;
  for (char c : name) {
    if (!isNameByte(c)) return false;
  }
  return true;
}

Variable variableOf(std::string_view target) {
  Variable v;
  std::string_view s = target;
  // Must be tested before the single «@», or «@@x» would pass for a user variable.
  if (s.substr(0, 2) == "@@") {
    // «@@scope.name»
    s.remove_prefix(2);
    for (const ScopeName& n : scopeNames) {
      if (startsWithIgnoringCase(s, n.word) && s.size() > n.word.size() &&
          s[n.word.size()] == '.') {
        v.scope = n.scope;
        s.remove_prefix(n.word.size() + 1);
        break;
      }
    }
  } else if (!s.empty() && s[0] == '@') {
    v.scope = VariableScope::User;
    s.remove_prefix(1);
  } else {
    // «SCOPE name»
    for (const ScopeName& n : scopeNames) {
      // The blank ends the scope word: «local_infile» keeps its full name and session scope, while
      // «GLOBAL x» gives Global and «x».
      if (startsWithIgnoringCase(s, n.word) && s.size() > n.word.size() &&
          isBlank(s[n.word.size()])) {
        v.scope = n.scope;
        s = trimBlanks(s.substr(n.word.size()));
        break;
      }
    }
  }
  if (s.size() > 2 && s.front() == '`' && s.back() == '`') s = s.substr(1, s.size() - 2);
  v.name = s;
  return v;
}

}  // namespace halvorix::sql
