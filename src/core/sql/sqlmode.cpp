#include "core/sql/sqlmode.h"

#include <algorithm>

#include "core/sql/text.h"

namespace halvorix::sql {

namespace {

// A session variable's name in lower case without its scope: «@@SESSION.sql_mode», «LOCAL
// sql_mode» and «sql_mode» give «sql_mode»; a user variable keeps its «@». Empty for a global one.
std::string sessionName(std::string_view v) {
  v = trimBlanks(v);
  if (v.substr(0, 2) == "@@") {
    v.remove_prefix(2);
    if (startsWithIgnoringCase(v, "global.")) return {};
    for (std::string_view scope : {"session.", "local."}) {
      if (startsWithIgnoringCase(v, scope)) v.remove_prefix(scope.size());
    }
  } else if (v.empty() || v[0] != '@') {
    // The blank after the word is required, so a name that merely begins like a scope, such as
    // «global_x», stays whole.
    if (startsWithIgnoringCase(v, "global") && v.size() > 6 && isBlank(v[6])) return {};
    for (std::string_view scope : {"session", "local"}) {
      if (startsWithIgnoringCase(v, scope) && v.size() > scope.size() && isBlank(v[scope.size()])) {
        v = trimBlanks(v.substr(scope.size()));
      }
    }
  }
  if (v.size() > 2 && v.front() == '`' && v.back() == '`') v = v.substr(1, v.size() - 2);
  return asciiLower(v);
}

// Whether `v` is one quoted text, «'…'» or «"…"», and nothing after it: «'A' 'B'» is two texts
// that the server joins into a name it does not know. Inside, a doubled quote stands for one, and
// a backslash escapes the byte after it unless `noBackslashEscapes`.
bool isOneQuotedText(std::string_view v, bool noBackslashEscapes) {
  if (v.size() < 2 || (v[0] != '\'' && v[0] != '"')) return false;
  const char quote = v[0];
  for (std::size_t k = 1; k < v.size(); ++k) {
    if (v[k] == '\\' && !noBackslashEscapes) {
      ++k;
    } else if (v[k] == quote) {
      if (k + 1 < v.size() && v[k + 1] == quote) {
        ++k;
      } else {
        return k + 1 == v.size();
      }
    }
  }
  return false;
}

}  // namespace

SqlModeRules sqlModeRulesOf(std::string_view quotedNames) {
  SqlModeRules rules;
  // Drops the first and last byte unread: the caller must pass both quotes, which follow checks
  // first.
  std::string_view names = quotedNames.substr(1, quotedNames.size() - 2);
  while (!names.empty()) {
    const std::size_t comma = names.find(',');
    const std::string name = asciiLower(trimBlanks(names.substr(0, comma)));
    names = comma == std::string_view::npos ? std::string_view() : names.substr(comma + 1);
    if (name == "no_backslash_escapes") rules.noBackslashEscapes = true;
    for (const char* quoting :
         {"ansi_quotes", "ansi", "db2", "maxdb", "mssql", "oracle", "postgresql"}) {
      if (name == quoting) rules.ansiQuotes = true;
    }
  }
  return rules;
}

bool SqlModeFollower::follow(const QueryPart& part) {
  const SqlModeRules before = rules_;
  for (const QueryPart::Assignment& a : part.assignments) {
    if (!a.hasValue) continue;
    const std::string variable = sessionName(part.variable(a));
    const std::string_view value = trimBlanks(part.value(a));
    const std::string source =
        value.empty() || value[0] == '\'' || value[0] == '"' ? std::string() : sessionName(value);
    auto saved = std::find_if(saved_.begin(), saved_.end(),
                              [&](const auto& s) { return s.first == variable; });
    if (variable == "sql_mode") {
      if (isOneQuotedText(value, rules_.noBackslashEscapes)) {
        rules_ = sqlModeRulesOf(value);
      } else if (equalsIgnoringCase(value, "default") || value == "0") {
        rules_ = {};
      } else if (!source.empty() && source[0] == '@') {
        const auto from = std::find_if(saved_.begin(), saved_.end(),
                                       [&](const auto& s) { return s.first == source; });
        if (from != saved_.end()) rules_ = from->second;
      }
    } else if (!variable.empty() && variable[0] == '@') {
      // «SET @saved = @@sql_mode» keeps the mode; any other value forgets it.
      if (source == "sql_mode") {
        if (saved == saved_.end()) {
          saved_.emplace_back(variable, rules_);
        } else {
          saved->second = rules_;
        }
      } else if (saved != saved_.end()) {
        saved_.erase(saved);
      }
    }
  }
  return !(rules_ == before);
}

}  // namespace halvorix::sql
