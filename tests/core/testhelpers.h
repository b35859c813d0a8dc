#pragma once

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/input/bytesource.h"
#include "core/input/lookaheadbuffer.h"
#include "core/run/splitrun.h"
#include "core/sql/parser.h"
#include "core/sql/scanner.h"
#include "core/sql/statementkind.h"
#include "core/sql/text.h"
#include "tests/core/piecewisesource.h"
#include "tests/core/rooms.h"

namespace halvorix::test::testing {

inline const char* typeName(TokenType t) {
  static const char* names[] = {"EOF", "WS",  "TERM",   "LB",      "RB",     "COMMA", "STR", "AST",
                                "LEX", "USE", "INSERT", "REPLACE", "VALUES", "ON",    "SET"};
  return names[static_cast<int>(t)];
}

inline const char* typeName(QueryPartType t) {
  static const char* names[] = {
      "Query",     "Use",     "InsertStart", "InsertValue", "InsertFinish", "Set",     "EOFParse",
      "Delimiter", "Sandbox", "Connect",     "Restrict",    "Unrestrict",   "Encoding"};
  return names[static_cast<int>(t)];
}

// Every token of `input` as «TYPE:literal», up to and including the first EOF or error, read by
// `lexicon`.
inline std::vector<std::string> scanAll(const std::string& input, std::string* error = nullptr,
                                        const Lexicon& lexicon = mysqlLexicon) {
  input::StringByteSource src(input);
  Scanner s(src, lexicon);
  std::vector<std::string> out;
  for (int i = 0; i < 10000; ++i) {
    auto [t, err] = s.scan();
    if (err) {
      if (error) *error = err->message();
      break;
    }
    out.push_back(std::string(typeName(t.type)) + ":" + t.literal);
    if (t.type == TokenType::Eof) break;
  }
  return out;
}

// Every part of `input` as «Type:text», up to and including the first EOFParse part or error.
inline std::vector<std::string> parseAll(const std::string& input, std::string* error = nullptr) {
  input::StringByteSource src(input);
  Scanner s(src);
  Parser p(s, dialectOf(s.bufferedInput()));
  std::vector<std::string> out;
  for (int i = 0; i < 10000; ++i) {
    auto [part, err] = p.parseNext();
    if (err) {
      if (error) *error = err->message();
      break;
    }
    out.push_back(std::string(typeName(part.type)) + ":" + part.text());
    if (part.type == QueryPartType::End) break;
  }
  return out;
}

// Every part that `source` gives, through the final EOFParse part or up to the reader's error,
// which goes to `err`. A part without text, which would repeat forever, ends the list as an error.
// `wholeRuns` as the parser's option.
inline std::vector<QueryPart> readParts(input::ByteSource& source, MaybeError* err = nullptr,
                                        std::optional<Dialect> dialect = std::nullopt,
                                        bool wholeRuns = false) {
  Scanner s(source);
  Parser p(s, dialect ? *dialect : dialectOf(s.bufferedInput()));
  p.setWholeRuns(wholeRuns);
  std::vector<QueryPart> out;
  for (;;) {
    QueryPart part;
    if (auto e = p.parseNext(part)) {
      if (err) *err = std::move(e);
      break;
    }
    if (part.type != QueryPartType::End && part.size() == 0) {
      if (err) *err = Error("a part without text: the reader stands still");
      break;
    }
    out.push_back(std::move(part));
    if (out.back().type == QueryPartType::End) break;
  }
  return out;
}

// A part as «Type:text | TOKEN@begin+size ...».
inline std::string describePart(QueryPartType type, std::string_view text,
                                const std::vector<QueryPart::TokenSpan>& tokens) {
  std::string d = std::string(typeName(type)) + ":" + std::string(text) + " |";
  for (const auto& t : tokens) {
    d += " " + std::string(typeName(t.type)) + "@" + std::to_string(t.begin) + "+" +
         std::to_string(t.size);
  }
  return d;
}

// Whether the parts read with runs (`withRuns`) stand for the parts read without them (`apart`):
// each part of a run, cut out by its RunEnds, is the part read apart — text, type and tokens —
// or, for a one-row statement taken whole, its head and row read apart, joined (and the first of
// them tells its head's size). Gives what differs first, or an empty text. Without `withTokens` the
// tokens are not compared: a row's runs of bytes without tokens of their own end where a read ends,
// which differs when the two were read in other pieces.
inline std::string runsProblem(const std::vector<QueryPart>& withRuns,
                               const std::vector<QueryPart>& apart, bool withTokens = true) {
  const auto describePart = [withTokens](QueryPartType type, std::string_view text,
                                         const std::vector<QueryPart::TokenSpan>& spans) {
    return testing::describePart(type, text,
                                 withTokens ? spans : std::vector<QueryPart::TokenSpan>{});
  };
  std::size_t j = 0;
  for (std::size_t i = 0; i < withRuns.size(); ++i) {
    const QueryPart& p = withRuns[i];
    std::vector<QueryPart::RunEnd> ends = p.runEnds;
    if (ends.empty()) ends.push_back({p.size(), p.tokens.size()});
    if (ends.back().text != p.size() || ends.back().tokens != p.tokens.size()) {
      return "part " + std::to_string(i) + ": its run does not end where it ends";
    }
    QueryPart::RunEnd from{0, 0};
    for (const QueryPart::RunEnd& e : ends) {
      if (!p.runEnds.empty() && (e.text <= from.text || e.tokens <= from.tokens)) {
        return "part " + std::to_string(i) + ": an empty part in its run";
      }
      std::vector<QueryPart::TokenSpan> tokens(p.tokens.begin() + static_cast<long>(from.tokens),
                                               p.tokens.begin() + static_cast<long>(e.tokens));
      for (auto& t : tokens) t.begin -= from.text;
      const std::string got = describePart(
          p.type, std::string_view(p.text()).substr(from.text, e.text - from.text), tokens);
      std::string want = "(none)";
      if (j < apart.size()) want = describePart(apart[j].type, apart[j].text(), apart[j].tokens);
      if (got == want) {
        ++j;
      } else if (p.type == QueryPartType::Statement && j + 1 < apart.size() &&
                 apart[j].type == QueryPartType::InsertHead &&
                 apart[j + 1].type == QueryPartType::Row) {
        std::vector<QueryPart::TokenSpan> joined = apart[j].tokens;
        for (auto t : apart[j + 1].tokens) {
          t.begin += apart[j].size();
          joined.push_back(t);
        }
        want =
            describePart(QueryPartType::Statement, apart[j].text() + apart[j + 1].text(), joined);
        if (got != want) return "part " + std::to_string(i) + ":\n  " + got + "\nwant\n  " + want;
        // The first of a run tells the size of its head, as it would have come apart.
        if (from.text == 0 && p.wholeHead != apart[j].size()) {
          return "part " + std::to_string(i) + ": a head of " + std::to_string(apart[j].size()) +
                 " bytes, given as " + std::to_string(p.wholeHead);
        }
        j += 2;
      } else {
        return "part " + std::to_string(i) + ":\n  " + got + "\nwant\n  " + want;
      }
      from = e;
    }
  }
  if (j != apart.size()) return "the parts read apart go on after those read with runs";
  return "";
}

// The parts of `text`, without the final EOFParse part.
inline std::vector<QueryPart> partsOf(std::string_view text, MaybeError* err = nullptr) {
  input::StringByteSource src(text);
  std::vector<QueryPart> parts = readParts(src, err);
  if (!parts.empty() && parts.back().type == QueryPartType::End) parts.pop_back();
  return parts;
}

// A client command's line that the parser took as it stands (DELIMITER, the sandbox line, «use db»
// and the mysql client's other commands): where its rest, after the command's word, begins in the
// parts' texts joined.
struct CommandLine {
  std::size_t offset;
  bool setsDelimiter;
};

inline std::vector<CommandLine> commandLinesOf(const std::vector<QueryPart>& parts) {
  std::vector<CommandLine> lines;
  std::size_t offset = 0;
  for (const QueryPart& part : parts) {
    if ((part.type == QueryPartType::Delimiter || part.type == QueryPartType::Sandbox ||
         part.clientCommand) &&
        part.tokens.size() >= 2) {
      lines.push_back({offset + part.tokens.back().begin, part.type == QueryPartType::Delimiter});
    }
    offset += part.size();
  }
  return lines;
}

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
// (its text, lower-cased, after blanks and a versioned comment's opener) that begins with SET
// assigns, piece by piece between its commas, sql_mode (in any scope but GLOBAL) a text of mode
// names, DEFAULT, 0, or a variable that saved the mode before («@old = @@sql_mode»); other values
// change nothing, nor does a SET that the server rejects: one with an empty piece, a piece with
// nothing before or after its «=», parentheses that do not pair, or for sql_mode a value of more
// than one text.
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
      i += s[i + 2] == 'm' ? 4 : 3;
      while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
      while (i < s.size() && blank(s[i])) ++i;
    }
    if (s.compare(i, 3, "set") != 0 || i + 3 >= s.size() || !blank(s[i + 3])) return;
    i += 4;
    std::vector<std::string> pieces(1);
    int depth = 0;
    for (char quote = 0; i < s.size(); ++i) {
      const char c = s[i];
      if (quote == 0 && c == '(') ++depth;
      if (quote == 0 && c == ')' && --depth < 0) return;
      if (quote != 0) {
        pieces.back() += c;
        if (c == '\\' && quote != '`' && !noBackslashEscapes && i + 1 < s.size()) {
          pieces.back() += s[++i];
        } else if (c == quote) {
          quote = 0;
        }
      } else if (c == ';' || (versioned && s.compare(i, 2, "*/") == 0)) {
        break;
      } else if (c == ',') {
        pieces.emplace_back();
      } else {
        if (c == '\'' || c == '"' || c == '`') quote = c;
        pieces.back() += c;
      }
    }
    if (depth != 0) return;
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
          std::string names = "," + right.substr(1, right.size() - 2) + ",";
          std::erase_if(names, blank);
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

// A dump of unique statements: SET, USE, plain queries, multi-row INSERTs (some with a finishing
// clause), a DELIMITER block, line comments.
inline std::string generateDump(std::mt19937& rng) {
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  std::string d;
  int id = 0;
  const int statements = 5 + pick(40);
  for (int s = 0; s < statements; ++s) {
    ++id;
    const std::string k = std::to_string(id);
    switch (pick(7)) {
      case 0:
        d += "SET @v" + k + "=" + k + ";\n";
        break;
      case 1:
        d += "USE db" + k + ";\n";
        break;
      case 2:
        d += "SELECT '" +
             std::string(static_cast<std::size_t>(pick(3) == 0 ? pick(600) : pick(40)), 'q') + k +
             "';\n";
        break;
      case 3:
        d += "-- comment " + k + "\n";
        break;
      case 4:
        d += "DELIMITER ;;\nCREATE PROCEDURE p" + k + "() BEGIN SELECT " + k +
             "; SET @x=1; END ;;\nDELIMITER ;\n";
        break;
      default: {
        d += "INSERT INTO t" + k + " VALUES ";
        const int rows = 1 + pick(12);
        for (int r = 0; r < rows; ++r) {
          const int len = pick(4) == 0 ? pick(500) : pick(60);
          d += "(" + k + "," + std::to_string(r) + ",'" +
               std::string(static_cast<std::size_t>(len), 'r') + "')";
          if (r + 1 < rows) d += pick(2) ? ",\n" : ",";
        }
        d += pick(3) == 0 ? " ON DUPLICATE KEY UPDATE c" + k + "=VALUES(c" + k + ");\n" : ";\n";
      }
    }
  }
  return d;
}

// What is wrong with the part files that a split of `dump` at `maxSize` wrote, or "" when nothing
// is. `complete`: the run ended without an error, so the files must carry the whole dump; after an
// error the checks apply to the files written. The files must:
// - continue the dump, each where the one before stopped, with whole parts in the dump's order;
//   only a row that ends a file (or, in a broken dump, its statement) may have its «,» turned
//   into «;», or its statement's finishing clause appended on a line of its own;
// - after the first, begin with a preamble of SET, USE, DELIMITER, sandbox and INSERT-head parts,
//   each taken from a part of the same kind that came earlier in the dump (or is the file's first);
// - not end inside a statement: not with a row's «,», not with a head that waits for its rows
//   (unless a failed run's dump broke off after a second head that followed the first);
// - exceed the maximum only with a single part that cannot go alone (with the preamble, a head
//   with its first row, a row with what the statement goes on with after it), or with a finishing
//   clause longer than the reserve that its file kept (the longest clause before it, at least
//   clauseReserve, the spare size alone when it does not fit in a file).
inline std::string splitFilesProblem(const std::string& dump, const std::vector<std::string>& files,
                                     std::uint64_t maxSize, bool complete) {
  MaybeError dumpErr;
  std::vector<QueryPart> want;
  {
    input::StringByteSource src(dump);
    want = readParts(src, &dumpErr);
  }
  // The line ending after the dump's last part, which the last file keeps when that part ends
  // without one (a row's «;»).
  std::string ending;
  if (!want.empty() && want.back().type == QueryPartType::End) {
    const std::string& after = want.back().text();
    if (after.find('\n') != std::string::npos) ending = after.substr(0, after.find('\n') + 1);
    want.pop_back();
  }
  if (complete && dumpErr) return "the split succeeded, but the dump fails: " + dumpErr->message();
  const auto lastSolidToken = [](const QueryPart& p) -> const QueryPart::TokenSpan* {
    for (std::size_t t = p.tokens.size(); t-- > 0;) {
      if (p.tokens[t].type != TokenType::Whitespace) return &p.tokens[t];
    }
    return nullptr;
  };
  // A head whose rows follow: it ends with VALUES.
  const auto isOpenHead = [&](const QueryPart& p) {
    const QueryPart::TokenSpan* last = lastSolidToken(p);
    return p.type == QueryPartType::InsertHead && last != nullptr &&
           last->type == TokenType::Values;
  };
  // Whether `b` must stay in the file of `a`, the part before it.
  const auto glued = [&](const QueryPart& a, const QueryPart& b) {
    if (b.type == QueryPartType::FinishingClause) return true;
    if (isOpenHead(a)) return true;  // a head never ends a file
    return a.type == QueryPartType::Row && !a.tokens.empty() &&
           a.tokens.back().type != TokenType::Comma &&
           a.tokens.back().type != TokenType::Terminator;
  };
  // The text of a part without the whitespace around it and its terminator.
  const auto core = [](const QueryPart& p) {
    std::size_t b = 0, e = p.tokens.size();
    while (b < e && p.tokens[b].type == TokenType::Whitespace) ++b;
    while (e > b && (p.tokens[e - 1].type == TokenType::Whitespace ||
                     p.tokens[e - 1].type == TokenType::Terminator)) {
      --e;
    }
    if (b == e) return std::string();
    std::string text = p.text().substr(
        p.tokens[b].begin, p.tokens[e - 1].begin + p.tokens[e - 1].size - p.tokens[b].begin);
    while (!text.empty() && std::string_view(" \t\r\n").find(text.back()) != std::string::npos) {
      text.pop_back();
    }
    return text;
  };
  // The reserve in force while the rows before clause f were placed: the longest clause before
  // it, at least the spare size; the spare size alone when that clause does not fit in a file.
  const auto reserveBefore = [&](std::size_t f) {
    const auto spare = static_cast<std::size_t>(clauseReserve);
    std::size_t reserve = spare;
    for (std::size_t x = 0; x < f; ++x) {
      if (want[x].type == QueryPartType::FinishingClause)
        reserve = std::max(reserve, want[x].size());
    }
    return reserve < maxSize ? reserve : spare;
  };

  // The first part of the dump of the same kind as the preamble part `pre` that holds its core;
  // want.size() when none does. Remembered, as every file repeats much the same preamble.
  std::map<std::pair<QueryPartType, std::string>, std::size_t> givers;
  const auto firstGiver = [&](const QueryPart& pre) {
    const auto key = std::make_pair(pre.type, core(pre));
    const auto known = givers.find(key);
    if (known != givers.end()) return known->second;
    std::size_t x = 0;
    while (x < want.size() &&
           (want[x].type != key.first || want[x].text().find(key.second) == std::string::npos)) {
      ++x;
    }
    givers.emplace(key, x);
    return x;
  };

  struct match {
    std::size_t next = 0;  // the dump's part after the file's last, 0 when the file does not match
    std::size_t clause = std::string::npos;  // the finishing clause appended after the last row
  };
  std::set<std::size_t> reach = {0};  // where the dump may go on, after the files checked so far
  std::string problem;
  for (std::size_t k = 0; k < files.size(); ++k) {
    const std::string& file = files[k];
    const std::string where = "file " + std::to_string(k) + " (" + std::to_string(file.size()) +
                              " bytes, maximum " + std::to_string(maxSize) + "):\n" + file + "\n";
    const std::vector<QueryPart> got = partsOf(file);
    if (!got.empty() && got.back().type == QueryPartType::Row &&
        got.back().tokens.back().type == TokenType::Comma) {
      return "a file ends with a row's comma: " + where;
    }
    // Only a failed run's last file may: where the dump breaks off after a head that followed a
    // head, the second goes with the first rather than leave it bare.
    const bool headAfterHead = got.size() >= 2 && isOpenHead(got[got.size() - 2]);
    if (!got.empty() && isOpenHead(got.back()) &&
        (complete || k + 1 < files.size() || !headAfterHead)) {
      return "a file ends with a bare head: " + where;
    }
    if (file.empty()) {
      if (k == 0 && files.size() == 1 && (want.empty() || !complete)) return "";
      return "an empty file: " + where;
    }
    std::set<std::size_t> nextReach;
    for (const std::size_t i : reach) {
      // Matches the file from `p` on against the dump's parts from i on.
      const auto matchFrom = [&](std::size_t p) {
        match m;
        std::size_t j = i;
        while (p < file.size()) {
          if (j >= want.size()) {
            const bool kept = k + 1 == files.size() && !ending.empty() && file[p - 1] != '\n' &&
                              file.compare(p, std::string::npos, ending) == 0;
            if (!kept) return match{};
            break;
          }
          const std::string& w = want[j].text();
          if (file.compare(p, w.size(), w) == 0) {
            p += w.size();
            ++j;
            continue;
          }
          // A row that ends its file: its comma became «;», or the statement's clause follows.
          if (want[j].type != QueryPartType::Row || w.back() != ',') return match{};
          const std::string row = w.substr(0, w.size() - 1);
          if (file.compare(p, std::string::npos, row + ";") == 0) return match{j + 1};
          // So does a row after which a broken dump has no row nor clause.
          const bool statementEnds =
              j + 1 == want.size() || (want[j + 1].type != QueryPartType::Row &&
                                       want[j + 1].type != QueryPartType::FinishingClause);
          if (statementEnds && file.compare(p, w.size(), row + ";") == 0) {
            p += w.size();
            ++j;
            continue;
          }
          std::size_t f = j;
          while (f < want.size() && want[f].type == QueryPartType::Row) ++f;
          if (f < want.size() && want[f].type == QueryPartType::FinishingClause &&
              file.compare(p, std::string::npos, row + "\n" + want[f].text()) == 0) {
            return match{j + 1, f};
          }
          return match{};
        }
        m.next = j;
        return m;
      };
      // Where the body may begin: at 0 in the first file; after the preamble, at the first part's
      // text (less its last byte, a comma perhaps turned into «;») in the others.
      std::vector<std::size_t> starts;
      if (k == 0) {
        starts.push_back(0);
      } else if (i < want.size()) {
        const std::string head = want[i].text().substr(0, want[i].size() - 1);
        for (std::size_t p = file.find(head); p != std::string::npos; p = file.find(head, p + 1)) {
          starts.push_back(p);
        }
      }
      for (const std::size_t bodyStart : starts) {
        const match m = matchFrom(bodyStart);
        if (m.next <= i) continue;
        std::string why;
        MaybeError preambleErr;
        const std::vector<QueryPart> preamble = partsOf(file.substr(0, bodyStart), &preambleErr);
        if (preambleErr) continue;  // the body cannot begin inside a quoted text
        for (const QueryPart& pre : preamble) {
          const auto t = pre.type;
          if (t != QueryPartType::Set && t != QueryPartType::Use && t != QueryPartType::Delimiter &&
              t != QueryPartType::InsertHead && t != QueryPartType::Sandbox) {
            why = "not a preamble part: «" + pre.text() + "» in ";
            break;
          }
          // The file's first part may itself be the USE that its preamble repeats.
          const bool earlier = firstGiver(pre) <= i;
          if (!earlier) {
            why =
                "a preamble part that no earlier part of the dump gives: «" + pre.text() + "» in ";
            break;
          }
        }
        if (why.empty() && file.size() > maxSize) {
          // Units: runs of parts that must stay together.
          std::size_t units = 1;
          bool gluedTail = false;  // the last unit is a row with what its statement goes on with
          bool longClause =
              m.clause != std::string::npos && want[m.clause].size() > reserveBefore(m.clause);
          for (std::size_t x = i + 1; x < m.next; ++x) {
            if (want[x].type == QueryPartType::FinishingClause &&
                want[x].size() > reserveBefore(x)) {
              longClause = true;
            }
            if (!glued(want[x - 1], want[x])) {
              ++units;
              gluedTail = false;
            } else if (want[x - 1].type == QueryPartType::Row &&
                       want[x].type != QueryPartType::FinishingClause) {
              gluedTail = true;
            }
          }
          if (units > 1 && !longClause && !gluedTail) why = "a file over the maximum: ";
        }
        if (why.empty()) {
          nextReach.insert(m.next);
        } else {
          problem = why + where;
        }
      }
    }
    if (nextReach.empty()) {
      return problem.empty() ? "the file does not continue the dump: " + where : problem;
    }
    reach = std::move(nextReach);
  }
  if (complete && !reach.count(want.size())) return "the files lack the end of the dump";
  return "";
}

// What is wrong with the part files of a PostgreSQL dump, or an empty text. Every file must read
// alone by psql's rules to its end: outside quoted texts, dollar quotes and COPY data, not inside
// an INSERT, with a line feed last, each \unrestrict after its \restrict. What the files run
// once (statements, INSERT rows, COPY data lines), left of what a file repeats or adds to run
// alone (settings, psql's commands, INSERT and COPY heads, transaction and large-object control),
// must be the dump's, in its order: nothing lost, doubled or altered. Files over the maximum are
// checked by the run's own list of oversized parts.
inline std::string psqlFilesProblem(const std::string& dump, const std::vector<std::string>& files,
                                    bool complete) {
  // Trims whitespace, and of a row its «,» or «;» and the end-of-data line «\.».
  const auto body = [](const QueryPart& p) {
    std::string_view t = p.text();
    if (p.copy && p.type == QueryPartType::Row) {
      if (!p.tokens.empty() && p.tokens.back().type == TokenType::Terminator) {
        t = t.substr(0, p.tokens.back().begin);
      }
      return std::string(t);
    }
    t = trimBlanks(t);
    if (p.type == QueryPartType::Row && !t.empty() && (t.back() == ',' || t.back() == ';')) {
      t.remove_suffix(1);
    }
    return std::string(trimBlanks(t));
  };
  // Whether a part is run once: its body goes in the sequence compared.
  const auto once = [](const QueryPart& p) {
    switch (p.type) {
      case QueryPartType::Row:
        return true;
      case QueryPartType::Statement: {
        if (p.clientCommand) return false;
        const LeadingWords w = leadingWordsOf(p);
        if (w.count == 0) return false;
        const std::string first = asciiLower(w.words[0]);
        if (first == "begin" || first == "commit" || first == "end" || first == "rollback") {
          return false;
        }
        if (first == "select" && w.count > 1) {
          const std::string f = asciiLower(w.words[1]);
          if (f.find("lo_open") != std::string::npos || f.find("lo_close") != std::string::npos ||
              f.find("lo_lseek64") != std::string::npos) {
            return false;
          }
        }
        return true;
      }
      default:
        return false;
    }
  };
  std::vector<std::string> want, got;
  MaybeError dumpErr;
  for (const QueryPart& p : partsOf(dump, &dumpErr)) {
    if (once(p)) want.push_back(body(p));
  }
  if (complete && dumpErr) return "the split succeeded, but the dump fails: " + dumpErr->message();
  for (std::size_t k = 0; k < files.size(); ++k) {
    const std::string& file = files[k];
    const std::string where = "file " + std::to_string(k) + ":\n" + file + "\n";
    if (file.empty() || file.back() != '\n')
      return "a file that does not end with a line feed: " + where;
    input::StringByteSource src(file);
    Scanner scanner(src);
    Parser parser(scanner, Dialect::PostgreSQL);
    bool restricted = false;
    for (;;) {
      QueryPart p;
      if (auto err = parser.parseNext(p))
        return "a file that does not read alone: " + err->message() + " in " + where;
      if (p.type == QueryPartType::End) break;
      if (p.type == QueryPartType::Restrict) restricted = true;
      if (p.type == QueryPartType::Unrestrict) {
        if (!restricted) return "\\unrestrict without its \\restrict: " + where;
        restricted = false;
      }
      if (once(p)) got.push_back(body(p));
    }
    if (parser.endsInsideCopy()) return "a file that ends inside COPY data: " + where;
    if (parser.endsInsideInsert()) return "a file that ends inside an INSERT: " + where;
  }
  // A failed run's files hold the beginning of the dump.
  if (complete ? got != want
               : (got.size() > want.size() || !std::equal(got.begin(), got.end(), want.begin()))) {
    std::size_t i = 0;
    while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
    return "the files run otherwise than the dump, at its part " + std::to_string(i) + " of " +
           std::to_string(want.size()) + " (the files give " + std::to_string(got.size()) + "): «" +
           (i < want.size() ? want[i] : std::string()) + "» / «" +
           (i < got.size() ? got[i] : std::string()) + "»";
  }
  return "";
}

}  // namespace halvorix::test::testing
