/*
 * Classifies one parsed statement by its leading words and answers whether a part mentions a given
 * table. The first function gathers a bounded run of words, matches them by position against the
 * handled forms, and returns the step with the names copied out. Anything that fits no form keeps
 * the default step and an empty name list. The second looks through the part's word tokens
 * instead, whatever the statement is.
 */
#include "core/sql/sessionobjects.h"

#include "core/sql/text.h"

namespace halvorix::sql {

namespace {

// A name without the grave accents around it.
std::string_view unquotedName(std::string_view s) {
  // The size test leaves a bare pair of accents as it is, so the result is empty only for empty
  // input.
  if (s.size() > 2 && s.front() == '`' && s.back() == '`') s = s.substr(1, s.size() - 2);
  return s;
}

// The first `n` words of a statement, its tokens other than whitespace, up to its terminator.
std::vector<std::string_view> firstWords(const QueryPart& part, std::size_t n) {
  std::vector<std::string_view> words;
  for (std::size_t i = 0; i < part.tokens.size() && words.size() < n; ++i) {
    const TokenType t = part.tokens[i].type;
    if (t == TokenType::Whitespace) continue;
    if (t == TokenType::Terminator) break;
    words.push_back(part.literal(i));
  }
  return words;
}

}  // namespace

SessionObjectChange sessionObjectChangeOf(const QueryPart& part) {
  SessionObjectChange change;
  if (part.type != QueryPartType::Statement) return change;
  // INSERT and REPLACE, most of a dump's statements, make nothing: their first token tells.
  for (const QueryPart::TokenSpan& t : part.tokens) {
    if (t.type == TokenType::Whitespace) continue;
    if (t.type == TokenType::Insert || t.type == TokenType::Replace) return change;
    break;
  }
  const std::vector<std::string_view> w = firstWords(part, 24);
  // False past the last word, so the matches below may look ahead freely; `give` indexes `w`
  // unchecked and needs its caller to test the size first.
  auto is = [&](std::size_t i, std::string_view lower) {
    return i < w.size() && equalsIgnoringCase(w[i], lower);
  };
  auto give = [&](SessionObjectStep step, std::size_t i) {
    change.step = step;
    change.names.emplace_back(unquotedName(w[i]));
  };
  if (is(0, "execute") && w.size() > 1) {
    give(SessionObjectStep::Executes, 1);
  } else if (is(0, "create")) {
    // «CREATE OR REPLACE TEMPORARY TABLE IF NOT EXISTS t» moves `i` from 3 to 5 to 8, the index of
    // «t».
    std::size_t i = is(1, "or") && is(2, "replace") ? 3 : 1;
    if (!is(i, "temporary") || !is(i + 1, "table")) return change;
    i += 2;
    if (is(i, "if") && is(i + 1, "not") && is(i + 2, "exists")) i += 3;
    if (i < w.size()) give(SessionObjectStep::MakesTable, i);
  } else if (is(0, "drop")) {
    if (is(1, "prepare") && w.size() > 2) {
      give(SessionObjectStep::DropsPrepared, 2);
      return change;
    }
    // TEMPORARY is optional here because a plain DROP TABLE can remove a temporary table too.
    std::size_t i = is(1, "temporary") ? 2 : 1;
    if (!is(i, "table") && !is(i, "tables")) return change;
    ++i;
    if (is(i, "if") && is(i + 1, "exists")) i += 2;
    // The names of the list «a, `b`».
    for (; i < w.size(); i += 2) {
      give(SessionObjectStep::DropsTables, i);
      // A word other than a comma after a name, such as CASCADE, ends the list.
      if (i + 1 >= w.size() || w[i + 1] != ",") break;
    }
  } else if (is(0, "prepare") && w.size() > 1) {
    give(SessionObjectStep::Prepares, 1);
  } else if (is(0, "deallocate") && is(1, "prepare") && w.size() > 2) {
    give(SessionObjectStep::DropsPrepared, 2);
  }
  return change;
}

bool namesTable(const QueryPart& part, std::string_view lowerName) {
  const std::string_view name = lowerName;
  for (std::size_t i = 0; i < part.tokens.size(); ++i) {
    if (part.tokens[i].type != TokenType::Word) continue;
    const std::string_view word = part.literal(i);
    if (word.size() < name.size()) continue;
    const std::string_view bare = unquotedName(word);
    // For the name «t1», «db.t1» matches since the byte at 5 - 2 - 1 = 2 is the dot, while «at1»
    // does not.
    if (equalsIgnoringCase(bare, name) ||
        (bare.size() > name.size() && bare[bare.size() - name.size() - 1] == '.' &&
         equalsIgnoringCase(bare.substr(bare.size() - name.size()), name))) {
      return true;
    }
  }
  return false;
}

}  // namespace halvorix::sql
