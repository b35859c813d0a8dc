#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace halvorix::sql {

// The few text rules of SQL words that every room of the engine shares. Keywords, variable names
// and client commands are ASCII; their letter case never matters.

constexpr char asciiLower(char c) noexcept {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

inline std::string asciiLower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = asciiLower(c);
  return out;
}

// Whether `text` equals `lowerWord` (given in lower case) in any letter case.
constexpr bool equalsIgnoringCase(std::string_view text, std::string_view lowerWord) noexcept {
  if (text.size() != lowerWord.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (asciiLower(text[i]) != lowerWord[i]) return false;
  }
  return true;
}

// Whether `text` begins with `lowerWord` in any letter case.
constexpr bool startsWithIgnoringCase(std::string_view text, std::string_view lowerWord) noexcept {
  return text.size() >= lowerWord.size() &&
         equalsIgnoringCase(text.substr(0, lowerWord.size()), lowerWord);
}

constexpr bool isBlank(int c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The length of the run of blanks at the start of `s`.
constexpr std::size_t blankRunLength(std::string_view s) noexcept {
  std::size_t n = 0;
  while (n < s.size() && isBlank(s[n])) ++n;
  return n;
}

inline std::string_view trimBlanks(std::string_view s) noexcept {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

// The mark after «/*» that makes a comment run as SQL on the servers it names: «!40101» (MySQL
// and MariaDB) or «M!100101» (MariaDB only). Its length, or 0 when `s` begins with no such mark.
constexpr std::size_t versionMarkLength(std::string_view s) noexcept {
  std::size_t i = 0;
  if (i < s.size() && s[i] == 'M') ++i;
  if (i >= s.size() || s[i] != '!') return 0;
  ++i;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
  return i;
}

// Whether the bytes after «/*» make a comment that carries statements rather than a remark: a
// version mark («!», «M!») or an optimizer hint («+»). `third` and `fourth` are the bytes after
// «/*», or -1.
constexpr bool opensExecutableComment(int third, int fourth) noexcept {
  return third == '!' || third == '+' || (third == 'M' && fourth == '!');
}

// The length of the block comment that `s` begins with («/*»), through its «*/», or all of `s`
// when it is not closed. `nested`: a «/*» inside opens a comment that its own «*/» closes.
constexpr std::size_t blockCommentLength(std::string_view s, bool nested) noexcept {
  std::size_t depth = 1;
  for (std::size_t i = 2; i + 1 < s.size(); ++i) {
    if (s[i] == '*' && s[i + 1] == '/') {
      ++i;
      if (--depth == 0) return i + 1;
    } else if (nested && s[i] == '/' && s[i + 1] == '*') {
      ++i;
      ++depth;
    }
  }
  return s.size();
}

// Which comments a dialect's text has, as the readers of a statement's words skip them.
struct CommentRules {
  bool hash = true;            // «#» opens a line comment
  bool dashNeedsBlank = true;  // «--» opens one only before a blank or the end
  bool nested = false;         // «/* /* */ */» is one comment
  bool executable = true;      // «/*!», «/*M!» and «/*+» carry statements: no comment
};
// MySQL's and MariaDB's (and sqlite3's .dump, read as they are).
inline constexpr CommentRules mysqlComments{};
// PostgreSQL's, as psql reads them: «#» is an operator there.
inline constexpr CommentRules postgresqlComments{false, false, true, false};

// The length of the blanks and comments at the start of `s`, by `rules`: line comments through
// their line feed, and block comments that are remarks through their «*/» (or to the end,
// unclosed). Stops at a comment that carries statements.
constexpr std::size_t blanksAndCommentsLength(std::string_view s,
                                              CommentRules rules = mysqlComments) noexcept {
  std::size_t i = 0;
  while (i < s.size()) {
    const std::string_view rest = s.substr(i);
    std::size_t end = 0;  // of the comment that starts at i
    if (isBlank(rest[0])) {
      ++i;
      continue;
    }
    if ((rules.hash && rest[0] == '#') ||
        (rest.substr(0, 2) == "--" &&
         (!rules.dashNeedsBlank || rest.size() == 2 || isBlank(rest[2])))) {
      end = rest.find('\n');
      end = end == std::string_view::npos ? rest.size() : end + 1;
    } else if (rest.substr(0, 2) == "/*" &&
               !(rules.executable && opensExecutableComment(rest.size() > 2 ? rest[2] : -1,
                                                            rest.size() > 3 ? rest[3] : -1))) {
      end = blockCommentLength(rest, rules.nested);
    } else {
      break;
    }
    i += end;
  }
  return i;
}

}  // namespace halvorix::sql
