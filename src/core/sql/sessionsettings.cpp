#include "core/sql/sessionsettings.h"

#include <algorithm>
#include "core/sql/text.h"
#include "core/sql/variable.h"

namespace halvorix::sql {

namespace {

// The longest block whose repetition is looked for.
constexpr std::size_t maxBlock = 32;
// How far back a statement looks for statements it makes redundant.
constexpr std::size_t maxLookBack = 256;

bool startsWithWord(std::string_view s, std::string_view word) {
  return s.size() > word.size() && startsWithIgnoringCase(s, word) && isBlank(s[word.size()]);
}

// A variable's name as «@name» for a user variable or «name» for a session system variable;
// empty when it is neither (a global variable, an expression).
std::string variableName(std::string_view s) {
  const Variable v = variableOf(s);
  if (!v.hasPlainName()) return {};
  switch (v.scope) {
    case VariableScope::User:
      return "@" + asciiLower(v.name);
    case VariableScope::Session:
      return asciiLower(v.name);
    default:
      return {};
  }
}

}  // namespace

SessionSettings::Entry SessionSettings::parse(const QueryPart& part) {
  Entry e;
  // The client's «charset x» sets the character sets of the client and the connection whole.
  if (part.clientCommand) {
    e.whole = "charset";
    return e;
  }
  // SET ROLE r, NONE, DEFAULT or ALL [EXCEPT r]: the role of the session, whatever it was.
  if (part.assignments.size() == 1 && !part.assignments[0].hasValue &&
      startsWithWord(part.variable(part.assignments[0]), "role")) {
    e.whole = "role";
    return e;
  }
  for (const QueryPart::Assignment& a : part.assignments) {
    if (!a.hasValue) return e;  // SET NAMES, SET TRANSACTION and the like
    const std::string variable = variableName(part.variable(a));
    const std::string_view right = part.value(a);
    if (variable.empty() || right.empty()) return e;
    std::string value;
    if (right.find('@') != std::string_view::npos) {
      value = variableName(right);  // only a single variable takes part
      if (value.empty()) return e;
      if (value[0] != '@') value = "@@" + value;
    } else if (right.find('(') == std::string_view::npos) {
      value = "=" + std::string(right);  // a literal, or a word the server reads as one
    } else {
      return e;  // a function call: perhaps not the same twice
    }
    if (value.rfind("@@", 0) == 0) value = value.substr(2);
    e.assignments.push_back({variable, value});
  }
  e.known = !part.assignments.empty();
  return e;
}

// Runs the assignments on symbols: a variable not yet assigned stands for its value before.
void SessionSettings::run(const Entry& e, Symbols& state) {
  for (const Assignment& a : e.assignments) {
    if (a.value[0] == '=') {
      state[a.variable] = a.value;
    } else {
      const auto it = state.find(a.value);
      state[a.variable] = it == state.end() ? "before:" + a.value : it->second;
    }
  }
}

bool SessionSettings::collapseRepeatedBlock() {
  const std::size_t n = texts_.size();
  for (std::size_t k = 1; k <= maxBlock && 2 * k <= n; ++k) {
    if (!std::equal(texts_.end() - static_cast<std::ptrdiff_t>(k), texts_.end(),
                    texts_.end() - static_cast<std::ptrdiff_t>(2 * k))) {
      continue;
    }
    const auto first = entries_.end() - static_cast<std::ptrdiff_t>(k);
    if (!std::all_of(first, entries_.end(), [](const Entry& e) { return e.known; })) continue;
    Symbols once, twice;
    for (auto it = first; it != entries_.end(); ++it) run(*it, once);
    twice = once;
    for (auto it = first; it != entries_.end(); ++it) run(*it, twice);
    if (once != twice) continue;
    for (std::size_t i = n - k; i < n; ++i) textBytes_ -= texts_[i].size();
    texts_.resize(n - k);
    entries_.resize(n - k);
    return true;
  }
  return false;
}

// Drops the earlier statements that the statement added last makes redundant.
void SessionSettings::dropOverwritten() {
  const Entry& last = entries_.back();
  if (!last.known) return;
  std::vector<std::string> overwritten;  // what the last statement assigns a literal to
  for (const Assignment& a : last.assignments) {
    if (a.value[0] == '=') overwritten.push_back(a.variable);
  }
  auto isOverwritten = [&](const std::string& v) {
    return std::find(overwritten.begin(), overwritten.end(), v) != overwritten.end();
  };
  // Back from the last statement, over a bounded stretch: a dump that sets many variables once
  // each never pays more than that per statement.
  const std::size_t n = entries_.size();
  const std::size_t stop = n - 1 > maxLookBack ? n - 1 - maxLookBack : 0;
  std::vector<std::size_t> drop;
  for (std::size_t i = n - 1; i-- > stop && !overwritten.empty();) {
    const Entry& e = entries_[i];
    if (!e.known) break;  // it may read anything
    const bool redundant =
        !e.assignments.empty() &&
        std::all_of(e.assignments.begin(), e.assignments.end(),
                    [&](const Assignment& a) { return isOverwritten(a.variable); });
    if (redundant) {
      drop.push_back(i);
      continue;
    }
    // A statement that stays reads what it reads: earlier values of those it must still see.
    for (const Assignment& a : e.assignments) {
      if (a.value[0] != '=') std::erase(overwritten, a.value);
    }
  }
  for (std::size_t i : drop) {  // from the back, so the indexes stay right
    textBytes_ -= texts_[i].size();
    texts_.erase(texts_.begin() + static_cast<std::ptrdiff_t>(i));
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

// Drops the earlier statements that set the same setting whole as the statement added last.
void SessionSettings::dropReplaced() {
  const std::string whole = entries_.back().whole;
  if (whole.empty()) return;
  for (std::size_t i = entries_.size() - 1; i-- > 0;) {
    if (entries_[i].whole != whole) continue;
    textBytes_ -= texts_[i].size();
    texts_.erase(texts_.begin() + static_cast<std::ptrdiff_t>(i));
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

void SessionSettings::add(const QueryPart& part, std::string statement, int tag,
                          std::string whole) {
  entries_.push_back(whole.empty() ? parse(part) : Entry{});
  if (!whole.empty()) entries_.back().whole = std::move(whole);
  entries_.back().tag = tag;
  textBytes_ += statement.size();
  texts_.push_back(std::move(statement));
  dropReplaced();
  while (collapseRepeatedBlock()) {
  }
  dropOverwritten();
}

}  // namespace halvorix::sql
