#include "core/sql/sessionsettings.h"

#include <algorithm>
#include <cctype>

namespace halvorix::core {

namespace {

// The longest block whose repetition is looked for.
constexpr std::size_t maxBlock = 32;
// How far back a statement looks for statements it makes redundant.
constexpr std::size_t maxLookBack = 256;

std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool startsWithWord(std::string_view s, std::string_view word) {
  return s.size() > word.size() && lower(s.substr(0, word.size())) == word &&
         std::isspace(static_cast<unsigned char>(s[word.size()]));
}

// A variable's name as «@name» for a user variable or «name» for a session system variable;
// empty when it is neither (a global variable, an expression).
std::string variableName(std::string_view s) {
  std::string name;
  if (s.substr(0, 2) == "@@") {
    s.remove_prefix(2);
    const std::string l = lower(s);
    if (l.rfind("global.", 0) == 0) return {};
    if (l.rfind("session.", 0) == 0) s.remove_prefix(8);
    if (l.rfind("local.", 0) == 0) s.remove_prefix(6);
  } else if (!s.empty() && s[0] == '@') {
    name = "@";
    s.remove_prefix(1);
  } else {
    if (startsWithWord(s, "global")) return {};
    if (startsWithWord(s, "session")) s = trim(s.substr(7));
    if (startsWithWord(s, "local")) s = trim(s.substr(5));
  }
  if (!s.empty() && s.front() == '`' && s.back() == '`' && s.size() > 2)
    s = s.substr(1, s.size() - 2);
  if (s.empty()) return {};
  for (char c : s) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '$') return {};
  }
  return name + lower(s);
}

// Splits at the commas that stand outside quotes and parentheses.
std::vector<std::string_view> splitTopLevel(std::string_view s) {
  std::vector<std::string_view> pieces;
  char quote = 0;
  int depth = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (quote) {
      if (c == '\\')
        ++i;
      else if (c == quote)
        quote = 0;
    } else if (c == '\'' || c == '"' || c == '`') {
      quote = c;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      --depth;
    } else if (c == ',' && depth == 0) {
      pieces.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  }
  pieces.push_back(s.substr(start));
  return pieces;
}

}  // namespace

sessionSettings::entry sessionSettings::parse(std::string_view s) {
  entry e;
  s = trim(s);
  // A versioned comment's opener and closer.
  if (s.substr(0, 3) == "/*!" || s.substr(0, 4) == "/*M!") {
    std::size_t i = s[2] == 'M' ? 4 : 3;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
    s = trim(s.substr(i));
  }
  if (!s.empty() && s.back() == ';') s = trim(s.substr(0, s.size() - 1));
  if (s.size() >= 2 && s.substr(s.size() - 2) == "*/") s = trim(s.substr(0, s.size() - 2));
  if (!startsWithWord(s, "set")) return e;
  for (std::string_view piece : splitTopLevel(trim(s.substr(3)))) {
    piece = trim(piece);
    const std::size_t eq = piece.find('=');
    if (eq == std::string_view::npos) return e;  // SET NAMES, SET TRANSACTION and the like
    std::string_view left = piece.substr(0, eq);
    if (!left.empty() && left.back() == ':') left.remove_suffix(1);
    const std::string variable = variableName(trim(left));
    const std::string_view right = trim(piece.substr(eq + 1));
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
  e.known = true;
  return e;
}

// Runs the assignments on symbols: a variable not yet assigned stands for its value before.
void sessionSettings::run(const entry& e, symbols& state) {
  for (const assignment& a : e.assignments) {
    if (a.value[0] == '=') {
      state[a.variable] = a.value;
    } else {
      const auto it = state.find(a.value);
      state[a.variable] = it == state.end() ? "before:" + a.value : it->second;
    }
  }
}

bool sessionSettings::collapseRepeatedBlock() {
  const std::size_t n = texts_.size();
  for (std::size_t k = 1; k <= maxBlock && 2 * k <= n; ++k) {
    if (!std::equal(texts_.end() - static_cast<std::ptrdiff_t>(k), texts_.end(),
                    texts_.end() - static_cast<std::ptrdiff_t>(2 * k))) {
      continue;
    }
    const auto first = entries_.end() - static_cast<std::ptrdiff_t>(k);
    if (!std::all_of(first, entries_.end(), [](const entry& e) { return e.known; })) continue;
    symbols once, twice;
    for (auto it = first; it != entries_.end(); ++it) run(*it, once);
    twice = once;
    for (auto it = first; it != entries_.end(); ++it) run(*it, twice);
    if (once != twice) continue;
    texts_.resize(n - k);
    entries_.resize(n - k);
    return true;
  }
  return false;
}

// Drops the earlier statements that the statement added last makes redundant.
void sessionSettings::dropOverwritten() {
  const entry& last = entries_.back();
  if (!last.known) return;
  std::vector<std::string> overwritten;  // what the last statement assigns a literal to
  for (const assignment& a : last.assignments) {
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
    const entry& e = entries_[i];
    if (!e.known) break;  // it may read anything
    const bool redundant =
        !e.assignments.empty() &&
        std::all_of(e.assignments.begin(), e.assignments.end(),
                    [&](const assignment& a) { return isOverwritten(a.variable); });
    if (redundant) {
      drop.push_back(i);
      continue;
    }
    // A statement that stays reads what it reads: earlier values of those it must still see.
    for (const assignment& a : e.assignments) {
      if (a.value[0] != '=') std::erase(overwritten, a.value);
    }
  }
  for (std::size_t i : drop) {  // from the back, so the indexes stay right
    texts_.erase(texts_.begin() + static_cast<std::ptrdiff_t>(i));
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

void sessionSettings::add(std::string statement) {
  entries_.push_back(parse(statement));
  texts_.push_back(std::move(statement));
  while (collapseRepeatedBlock()) {
  }
  dropOverwritten();
}

}  // namespace halvorix::core
