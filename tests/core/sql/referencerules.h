#pragma once

// Rules of the input format written out plainly, byte by byte, for the tests and the fuzz
// targets to hold the scanner and the parser against.

#include <cctype>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tests/core/sql/partreaders.h"

namespace halvorix::test::testing {
// Whether `z` ends with a whole statement as sqlite3_complete reads it: a «;» ends a statement,
// except inside CREATE [TEMP] TRIGGER, which ends only at «; END;». Its words and quoted texts
// ('…', "…", `…`) are SQLite's; its comments are the scanner's («#» and «-- » to the line's end,
// «/* … */» but not «/*!», «/*M!», «/*+»), so that only the trigger rule is put to the test.
inline bool sqliteComplete(std::string_view z) {
  enum { semi, ws, other, explain, create, temp, trigger, end };
  static const int trans[8][8] = {
      {1, 0, 2, 3, 4, 2, 2, 2}, {1, 1, 2, 3, 4, 2, 2, 2}, {1, 2, 2, 2, 2, 2, 2, 2},
      {1, 3, 3, 2, 4, 2, 2, 2}, {1, 4, 2, 2, 2, 4, 5, 2}, {6, 5, 5, 5, 5, 5, 5, 5},
      {6, 6, 5, 5, 5, 5, 5, 7}, {1, 7, 5, 5, 5, 5, 5, 5},
  };
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  int state = 0;
  std::size_t i = 0;
  while (i < z.size()) {
    const char c = z[i];
    int token = other;
    if (c == ';') {
      token = semi;
      ++i;
    } else if (blank(c)) {
      token = ws;
      ++i;
    } else if (c == '#' || (z.substr(i, 2) == "--" && i + 2 < z.size() && blank(z[i + 2]))) {
      const std::size_t lf = z.find('\n', i);
      if (lf == std::string_view::npos) return state == 1;
      token = ws;
      i = lf + 1;
    } else if (z.substr(i, 2) == "/*" && z.substr(i, 3) != "/*!" && z.substr(i, 3) != "/*+" &&
               z.substr(i, 4) != "/*M!") {
      const std::size_t close = z.find("*/", i + 2);
      if (close == std::string_view::npos) return false;
      token = ws;
      i = close + 2;
    } else if (c == '\'' || c == '"' || c == '`') {
      const std::size_t close = z.find(c, i + 1);
      if (close == std::string_view::npos) return false;
      i = close + 1;
    } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_') {
      std::size_t j = i;
      std::string word;
      while (j < z.size() && ((z[j] >= 'a' && z[j] <= 'z') || (z[j] >= 'A' && z[j] <= 'Z') ||
                              (z[j] >= '0' && z[j] <= '9') || z[j] == '_' || z[j] == '$')) {
        word += static_cast<char>(z[j] | 0x20);
        ++j;
      }
      i = j;
      token = word == "create"                        ? create
              : word == "trigger"                     ? trigger
              : word == "temp" || word == "temporary" ? temp
              : word == "end"                         ? end
              : word == "explain"                     ? explain
                                                      : other;
    } else {
      ++i;
    }
    state = trans[state][token];
  }
  return state == 1;
}

// The quote rules that SET statements of sql_mode leave, read by the rules alone: a statement
// (its text, lower-cased, after blanks and a versioned comment's opener: «/*!» or «/*M!», a
// version of five or six digits or none, and a blank) that begins with SET
// assigns, piece by piece between its commas, sql_mode (in any scope but GLOBAL) a text of mode
// names, DEFAULT, 0, or a variable that saved the mode before («@old = @@sql_mode»); other values
// change nothing, nor does a SET that the server rejects: one with an empty piece, a piece with
// nothing before or after its «=», parentheses that do not pair, a versioned comment that its
// terminator comes before the «*/» of, or for sql_mode a value of more than one text. A mode's
// name is the text between commas less the blanks around it.
struct ReferenceSqlMode {
  bool noBackslashEscapes = false;
  bool ansiQuotes = false;
  std::map<std::string, std::pair<bool, bool>> saved;

  static std::string scopeless(std::string v) {
    for (const char* scope : {"@@session.", "@@local.", "@@", "session ", "local "}) {
      if (v.rfind(scope, 0) == 0) v = v.substr(std::string(scope).size());
    }
    while (!v.empty() && (v[0] == ' ' || v[0] == '\t' || v[0] == '\n' || v[0] == '\r'))
      v.erase(0, 1);
    return v;
  }

  void follow(std::string_view statement) {
    std::string s;
    for (char c : statement) s += c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    std::size_t i = 0;
    // Blanks and byte-order marks.
    while (i < s.size() && (blank(s[i]) || s.compare(i, 3, "\xEF\xBB\xBF") == 0)) {
      i += blank(s[i]) ? 1 : 3;
    }
    const bool versioned = s.compare(i, 3, "/*!") == 0 || s.compare(i, 4, "/*m!") == 0;
    if (versioned) {
      // A version of five or six digits, or none; then blanks (a SET glued to the mark, which
      // the server runs but no dump writes, is not followed).
      i += s[i + 2] == 'm' ? 4 : 3;
      std::size_t digits = 0;
      while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
      if ((digits != 0 && digits != 5 && digits != 6) || i >= s.size() || !blank(s[i])) return;
      while (i < s.size() && blank(s[i])) ++i;
    }
    if (s.compare(i, 3, "set") != 0 || i + 3 >= s.size() || !blank(s[i + 3])) return;
    i += 4;
    std::vector<std::string> pieces(1);
    int depth = 0;
    bool closed = false;
    int innerComments = 0;  // «/*» opened in a value, closed by the first «*/» after it
    for (char quote = 0; i < s.size(); ++i) {
      const char c = s[i];
      if (quote == 0 && s.compare(i, 2, "/*") == 0) ++innerComments;
      if (quote == 0 && innerComments > 0 && s.compare(i, 2, "*/") == 0) {
        --innerComments;
        pieces.back() += "*/";
        ++i;
        continue;
      }
      if (quote == 0 && c == '(') ++depth;
      if (quote == 0 && c == ')' && --depth < 0) return;
      if (quote != 0) {
        pieces.back() += c;
        if (c == '\\' && quote != '`' && !noBackslashEscapes && i + 1 < s.size()) {
          pieces.back() += s[++i];
        } else if (c == quote) {
          quote = 0;
        }
      } else if (versioned && s.compare(i, 2, "*/") == 0) {
        closed = true;
        break;
      } else if (c == ';') {
        break;
      } else if (c == ',') {
        pieces.emplace_back();
      } else {
        if (c == '\'' || c == '"' || c == '`') quote = c;
        pieces.back() += c;
      }
    }
    if (depth != 0 || (versioned && !closed)) return;
    const auto trimmed = [&](std::string v) {
      while (!v.empty() && blank(v.back())) v.pop_back();
      while (!v.empty() && blank(v[0])) v.erase(0, 1);
      return v;
    };
    for (const std::string& piece : pieces) {
      const std::size_t eq = piece.find('=');
      if (trimmed(piece).empty()) return;
      // Without «=», only the character set's forms.
      const std::string bare = trimmed(piece);
      if (eq == std::string::npos && bare.rfind("names", 0) != 0 && bare.rfind("charset", 0) != 0 &&
          bare.rfind("character set", 0) != 0) {
        return;
      }
      if (eq == std::string::npos) continue;
      std::string left = piece.substr(0, eq);
      if (!left.empty() && left.back() == ':') left.pop_back();
      if (trimmed(piece.substr(eq + 1)).empty()) return;
      // One name on the left, after a scope word: no blank in it outside quotes.
      std::string name = trimmed(left);
      for (const char* scope : {"global ", "session ", "local ", "persist ", "persist_only "}) {
        if (name.rfind(scope, 0) == 0) {
          name = trimmed(name.substr(std::string(scope).size()));
          break;
        }
      }
      if (name.empty()) return;
      for (std::size_t k = 0; k < name.size(); ++k) {
        const auto c = static_cast<unsigned char>(name[k]);
        if (c == '`' || c == '\'' || c == '"') {
          k = name.find(static_cast<char>(c), k + 1);
          if (k == std::string::npos) return;
        } else if (!std::isalnum(c) && c != '_' && c != '$' && c != '.' && c != '@' && c < 0x80) {
          return;
        }
      }
    }
    // One text: its quotes at both ends, and none inside but doubled or escaped ones.
    const auto oneText = [&](const std::string& v) {
      if (v.size() < 2 || (v[0] != '\'' && v[0] != '"')) return false;
      for (std::size_t k = 1; k < v.size(); ++k) {
        if (v[k] == '\\' && !noBackslashEscapes) {
          ++k;
        } else if (v[k] == v[0] && k + 1 < v.size() && v[k + 1] == v[0]) {
          ++k;
        } else if (v[k] == v[0]) {
          return k + 1 == v.size();
        }
      }
      return false;
    };
    for (std::string& piece : pieces) {
      const std::size_t eq = piece.find('=');
      if (eq == std::string::npos) continue;
      std::string left = piece.substr(0, eq), right = scopeless(piece.substr(eq + 1));
      if (!left.empty() && left.back() == ':') left.pop_back();
      while (!left.empty() && blank(left.back())) left.pop_back();
      while (!right.empty() && blank(right.back())) right.pop_back();
      left = scopeless(left);
      if (left == "sql_mode") {
        if (oneText(right)) {
          // The names between the commas, blanks around each dropped.
          std::string names = ",";
          std::string list = right.substr(1, right.size() - 2);
          for (std::size_t from = 0; from <= list.size();) {
            const std::size_t comma = std::min(list.find(',', from), list.size());
            names += trimmed(list.substr(from, comma - from)) + ",";
            from = comma + 1;
          }
          noBackslashEscapes = names.find(",no_backslash_escapes,") != std::string::npos;
          ansiQuotes = false;
          for (const char* m :
               {"ansi_quotes", "ansi", "db2", "maxdb", "mssql", "oracle", "postgresql"}) {
            ansiQuotes |= names.find("," + std::string(m) + ",") != std::string::npos;
          }
        } else if (right == "default" || right == "0") {
          noBackslashEscapes = ansiQuotes = false;
        } else if (saved.count(right) > 0) {
          std::tie(noBackslashEscapes, ansiQuotes) = saved[right];
        }
      } else if (!left.empty() && left[0] == '@') {
        if (right == "sql_mode") {
          saved[left] = {noBackslashEscapes, ansiQuotes};
        } else {
          saved.erase(left);
        }
      }
    }
  }
};

// The input less the line comments that stand between statements, byte for byte, read by the
// rules alone: «#», and «--» with a blank after it, start a line comment wherever they stand
// outside a quoted text and a block comment; the comment goes up to its line feed. Inside a
// statement — from its first byte that is no blank, byte-order mark or comment, up to the delimiter
// that ends it — it stays as it stands, through its line feed. Between statements it goes, and its
// line feed goes with it only when the text before ends with a blank or with nothing (so that «;#
// c⏎» keeps a line feed after the «;»); after «--» it stays whole. A delimiter that stands first
// ends no statement: it begins one. Quoted texts are '…' and "…", where a backslash escapes the
// next byte, and `…`, where it does not; a quote opens one wherever it stands. «/* … */» is a block
// comment, but «/*!», «/*M!» and «/*+» open nothing. The delimiter in force is taken first wherever
// it stands outside those; it changes at the DELIMITER lines in `lines`, which, like the sandbox
// line and the client's command lines, stand as they are and end a statement. After a statement
// that sets sql_mode (ReferenceSqlMode), a backslash escapes nothing under NO_BACKSLASH_ESCAPES,
// nor in "…" under ANSI_QUOTES. Nothing when the input ends inside a quoted text.
inline std::optional<std::string> lessLineCommentsBetweenStatements(
    std::string_view in, const std::vector<CommandLine>& lines) {
  const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  std::string out;
  std::string delimiter = ";";
  std::size_t i = 0;
  std::size_t line = 0;  // the next of `lines`
  bool inStatement = false;
  ReferenceSqlMode mode;
  std::size_t statement = 0;  // where the statement being read begins in `out`
  while (i < in.size()) {
    const std::string_view at = in.substr(i);
    if (line < lines.size() && out.size() == lines[line].offset) {
      const std::size_t lf = at.find('\n');
      const std::string_view rest = at.substr(0, lf == std::string_view::npos ? at.size() : lf + 1);
      const std::string_view d = delimiterOfCommand(rest);
      if (lines[line].setsDelimiter && !d.empty() &&
          d.size() < input::LookAheadBuffer::maxByteLookAhead) {
        delimiter = d;
      }
      out += rest;
      i += rest.size();
      ++line;
      inStatement = false;
      statement = out.size();
      continue;
    }
    const char c = at[0];
    const bool lineComment =
        c == '#' || (at.substr(0, 2) == "--" && at.size() > 2 && isBlank(at[2]));
    bool ended = false;         // the bytes kept end a statement
    std::size_t keep = 1;       // bytes that stand as they are
    bool statementByte = true;  // a byte of a statement, not of the blanks and comments around
    if (delimiter != ";" && at.substr(0, delimiter.size()) == delimiter) {
      keep = delimiter.size();
    } else if (delimiter == ";" && c == ';' && inStatement) {
      inStatement = false;
      statementByte = false;
      ended = true;
    } else if (lineComment && inStatement) {
      const std::size_t lf = at.find('\n');
      keep = lf == std::string_view::npos ? at.size() : lf + 1;
    } else if (c == '\'' || c == '"' || c == '`') {
      const bool escapes = c != '`' && !mode.noBackslashEscapes && !(c == '"' && mode.ansiQuotes);
      std::size_t j = 1;
      while (j < at.size() && at[j] != c) j += at[j] == '\\' && escapes ? 2 : 1;
      if (j >= at.size()) return std::nullopt;
      keep = j + 1;
    } else if (lineComment && std::string_view(out).ends_with("--")) {
      // After «--» a dropped comment would leave «--⏎», a comment of its own: it stays.
      const std::size_t lf = at.find('\n');
      keep = lf == std::string_view::npos ? at.size() : lf + 1;
    } else if (lineComment) {
      const std::size_t lf = at.find('\n');
      if (lf == std::string_view::npos) break;
      const bool glued =
          !out.empty() && !isBlank(out.back()) && !std::string_view(out).ends_with("\xEF\xBB\xBF");
      i += glued ? lf : lf + 1;
      continue;
    } else if (at.substr(0, 2) == "/*" && at.substr(0, 3) != "/*!" && at.substr(0, 3) != "/*+" &&
               at.substr(0, 4) != "/*M!") {
      const std::size_t close = at.find("*/", 2);
      keep = close == std::string_view::npos ? at.size() : close + 2;
      statementByte = false;
    } else if (isBlank(c) || at.substr(0, 3) == "\xEF\xBB\xBF") {
      keep = isBlank(c) ? 1 : 3;
      statementByte = false;
    }
    if (statementByte) {
      // The delimiter ends a statement; standing first, it begins one.
      const bool ends = delimiter != ";" && keep == delimiter.size() && inStatement &&
                        at.substr(0, delimiter.size()) == delimiter;
      inStatement = !ends;
      ended |= ends;
    }
    out += at.substr(0, keep);
    i += keep;
    if (ended) {
      mode.follow(std::string_view(out).substr(statement));
      statement = out.size();
    }
  }
  return out;
}

}  // namespace halvorix::test::testing
