/*
 * Reads PostgreSQL statements and psql command lines just far enough to tell what they do to COPY
 * data, settings, large objects, grants and psql variables. Two ways of reading are used: SET and
 * large-object calls go through a small cursor over the part's text, while COPY and «\gset» walk
 * the tokens the part already has. The functions that take a part or a line leave it unchanged and
 * report "not this kind" through an empty or default result. PsqlStatementDepth is different: it
 * carries state from one token to the next, so it must be fed a statement's tokens in order.
 */
#include "core/sql/psqlstatement.h"

#include "core/sql/statementkind.h"
#include "core/sql/text.h"

namespace halvorix::sql {

namespace {

bool is(std::string_view word, std::string_view lower) { return equalsIgnoringCase(word, lower); }

// Takes an unsigned char because a plain char may be signed, and then a byte from 0x80 up would
// compare as negative. Such bytes count as letters, so a name may begin with a UTF-8 character.
bool startsIdentifier(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80;
}

// The dot belongs to a name, so a qualified name comes back as one word. Quotes do not, so at a
// quoted text the cursor's name() gives an empty result.
bool isNameByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '.' || c == '$';
}

// Reads a statement's text from its start: blanks and comments skipped between what it reads, as
// psql reads them.
class TextCursor {
 public:
  explicit TextCursor(std::string_view text) : rest_(text) {}
  // The next name («pg_catalog.lo_open», «search_path»), or empty.
  std::string_view name() {
    // Blanks and comments are consumed even when no name follows; the byte that stopped the read
    // stays for the next call.
    skip();
    std::size_t n = 0;
    while (n < rest_.size() && isNameByte(rest_[n])) ++n;
    const std::string_view word = rest_.substr(0, n);
    rest_.remove_prefix(n);
    return word;
  }
  // Takes `c` when it comes next.
  bool take(char c) {
    skip();
    if (rest_.empty() || rest_[0] != c) return false;
    rest_.remove_prefix(1);
    return true;
  }
  // The next quoted text «'…'» or «E'…'», quotes included, or empty. '' inside is taken.
  std::string_view quoted() {
    // A text that never closes gives an empty result and leaves the cursor at its start, so a
    // caller can still try name() there, as lo_open's reading does.
    skip();
    std::size_t b = 0;
    if (!rest_.empty() && (rest_[0] == 'E' || rest_[0] == 'e')) b = 1;
    if (b >= rest_.size() || rest_[b] != '\'') return {};
    const bool escapes = b == 1;
    std::size_t i = b + 1;
    for (; i < rest_.size(); ++i) {
      // After E a backslash takes the next byte with it, so the quote in E'a\'b' does not end the
      // text. Without E the backslash is an ordinary byte and '\' is complete.
      if (escapes && rest_[i] == '\\') {
        ++i;
        continue;
      }
      if (rest_[i] != '\'') continue;
      if (i + 1 < rest_.size() && rest_[i + 1] == '\'') {
        ++i;
        continue;
      }
      break;
    }
    // A backslash as the last byte carries i one past the size, hence >= and not ==.
    if (i >= rest_.size()) return {};
    const std::string_view q = rest_.substr(0, i + 1);
    rest_.remove_prefix(i + 1);
    return q;
  }
  // The rest up to the statement's «;», blanks around it trimmed.
  std::string_view untilEnd() {
    // Apart from the skipped blanks the cursor does not move, so the rest can be read again.
    skip();
    std::string_view r = rest_.substr(0, rest_.find(';'));
    return trimBlanks(r);
  }

 private:
  void skip() { rest_.remove_prefix(blanksAndCommentsLength(rest_, postgresqlComments)); }
  std::string_view rest_;
};

// A quoted text's inside: «'on'» gives «on».
std::string_view unquoted(std::string_view s) {
  // The size test keeps a lone quote from counting as both opening and closing. Doubled quotes
  // inside stay doubled, and a text that begins with E comes back unchanged.
  if (s.size() >= 2 && s.front() == '\'' && s.back() == '\'') return s.substr(1, s.size() - 2);
  return s;
}

// The function called by «SELECT f(», without its schema, or empty; the cursor stands after «(».
std::string_view calledFunction(TextCursor& c) {
  if (!is(c.name(), "select")) return {};
  std::string_view f = c.name();
  if (startsWithIgnoringCase(f, "pg_catalog.")) f.remove_prefix(11);
  if (!c.take('(')) return {};
  return f;
}

// The setting and the statement's value for it («SET x TO v», «SET x = v», «RESET x»,
// «set_config('x', 'v', false)»); false when the statement sets none.
bool readSetting(const QueryPart& part, std::string& setting, std::string& value) {
  TextCursor c(part.text());
  // The first word is read on a copy, so that c still stands at the start for calledFunction when
  // the statement is neither SET nor RESET.
  TextCursor probe = c;
  const std::string_view first = probe.name();
  if (is(first, "set") || is(first, "reset")) {
    c.name();
    std::string_view name = c.name();
    if (is(first, "set") && (is(name, "session") || is(name, "local"))) {
      // Looks one word ahead on a copy: only AUTHORIZATION makes SESSION part of the setting's
      // name. Otherwise SESSION or LOCAL is a scope, and the next word is the setting: «SET LOCAL
      // search_path = x» gives «search_path».
      TextCursor after = c;
      const std::string_view next = after.name();
      if (is(name, "session") && is(next, "authorization")) {
        setting = "session authorization";
        value = std::string(trimBlanks(after.untilEnd()));
        return true;
      }
      name = c.name();
    }
    if (is(first, "reset") && is(name, "session")) {
      TextCursor after = c;
      if (is(after.name(), "authorization")) {
        setting = "session authorization";
        value = "default";
        return true;
      }
    }
    if (name.empty()) return false;
    setting = asciiLower(name);
    if (is(first, "reset")) {
      value = "default";
      return true;
    }
    // When «=» is missing, the next word must be TO. «SET TIME ZONE 'UTC'» fails here with «time»
    // already stored in setting, so callers must check the result before using either string.
    if (!c.take('=') && !is(c.name(), "to")) return false;
    value = std::string(unquoted(c.untilEnd()));
    return true;
  }
  if (!is(calledFunction(c), "set_config")) return false;
  const std::string_view name = c.quoted();
  if (name.empty() || !c.take(',')) return false;
  setting = asciiLower(unquoted(name));
  // A value that is not a quoted text leaves value empty, yet the setting is still reported.
  value = std::string(unquoted(c.quoted()));
  return true;
}

}  // namespace

// Tracks how deep the statement stands in parentheses and in BEGIN … END bodies. Bodies count only
// once the first identifiers spell CREATE [OR REPLACE] FUNCTION or PROCEDURE, so a plain BEGIN
// opens none. In a routine, BEGIN, CASE, END, END moves begins_ through 1, 2, 1, 0.
void PsqlStatementDepth::take(TokenType type, std::string_view literal) {
  switch (type) {
    case TokenType::OpenParen:
      ++parens_;
      return;
    case TokenType::CloseParen:
      if (parens_ > 0) --parens_;
      return;
    case TokenType::Word:
    case TokenType::Use:
    case TokenType::Insert:
    case TokenType::Replace:
    case TokenType::Values:
    case TokenType::On:
    case TokenType::Set:
      break;
    default:
      return;
  }
  if (literal.empty() || !startsIdentifier(static_cast<unsigned char>(literal[0]))) return;
  // Keeps one letter for each of the first four identifiers, lowercased by the 0x20 bit: CREATE OR
  // REPLACE FUNCTION gives c, o, r, f. Other words store nothing but still use up a position, so a
  // later FUNCTION cannot move forward into the pattern.
  if (identifiers_ < 4 && (is(literal, "create") || is(literal, "or") || is(literal, "replace") ||
                           is(literal, "function") || is(literal, "procedure"))) {
    initials_[identifiers_] = static_cast<char>(literal[0] | 0x20);
  }
  ++identifiers_;
  const bool routine = initials_[0] == 'c' && (initials_[1] == 'f' || initials_[1] == 'p' ||
                                               (initials_[1] == 'o' && initials_[2] == 'r' &&
                                                (initials_[3] == 'f' || initials_[3] == 'p')));
  if (!routine || parens_ > 0) return;
  if (is(literal, "begin")) {
    ++begins_;
  } else if (is(literal, "case")) {
    if (begins_ > 0) ++begins_;  // CASE ends with END too, inside a body
  } else if (is(literal, "end")) {
    // An END without an open body is ignored, so the count cannot fall below zero.
    if (begins_ > 0) --begins_;
  }
}

// Tells whether data follows a COPY and in which form. COPY to somewhere, or from a file, gives
// None because FROM STDIN is missing.
CopyData copyDataOf(const QueryPart& part) {
  const LeadingWords lead = leadingWordsOf(part, postgresqlComments);
  if (lead.count == 0 || !is(lead.words[0], "copy")) return CopyData::None;
  bool fromStdin = false;
  bool block = false;
  std::int64_t depth = 0;
  std::string_view previous;
  for (std::size_t i = 0; i < part.tokens.size(); ++i) {
    const TokenType t = part.tokens[i].type;
    // Blanks must not reset previous, or FROM and STDIN would never be seen as neighbours.
    if (t == TokenType::Whitespace) continue;
    if (t == TokenType::OpenParen) ++depth;
    if (t == TokenType::CloseParen) --depth;
    const std::string_view word = t == TokenType::Word ? part.literal(i) : std::string_view();
    if (depth == 0 && is(previous, "from") && is(word, "stdin")) fromStdin = true;
    // Checked at any depth, since the option may stand in parentheses as in «WITH (FORMAT csv)»,
    // but only after STDIN, so a column named csv in the list before FROM does not count.
    if (fromStdin && (is(word, "csv") || is(word, "binary"))) block = true;
    previous = depth == 0 ? word : std::string_view();
  }
  if (!fromStdin) return CopyData::None;
  return block ? CopyData::Block : CopyData::Lines;
}

std::string settingOf(const QueryPart& part) {
  std::string setting, value;
  if (!readSetting(part, setting, value)) return {};
  return setting;
}

// No value means the statement leaves the rule alone. The answer is the reverse of the setting:
// «SET standard_conforming_strings = off» gives true. RESET ALL arrives as «all» with «default»
// and gives false.
std::optional<bool> backslashEscapesAfter(const QueryPart& part) {
  std::string setting, value;
  if (!readSetting(part, setting, value)) return std::nullopt;
  if (setting != "standard_conforming_strings" && setting != "all") return std::nullopt;
  const std::string v = asciiLower(value);
  // Off in any of the spellings the server takes; on, the default, otherwise.
  return v == "off" || v == "false" || v == "no" || v == "0" || v == "of" || v == "f" || v == "n";
}

LargeObjectCall largeObjectCallOf(const QueryPart& part) {
  LargeObjectCall call;
  TextCursor c(part.text());
  const std::string_view f = calledFunction(c);
  if (is(f, "lo_open")) {
    const std::string_view oid = c.quoted();
    // The OID may be quoted or bare; without either the call is reported as None.
    call.oid = oid.empty() ? std::string(c.name()) : std::string(unquoted(oid));
    call.kind = call.oid.empty() ? LargeObjectCall::Kind::None : LargeObjectCall::Kind::Open;
  } else if (is(f, "lo_close")) {
    call.kind = LargeObjectCall::Kind::Close;
  } else if (is(f, "lowrite")) {
    call.kind = LargeObjectCall::Kind::Write;
    c.name();  // the descriptor
    std::string_view data = c.take(',') ? c.quoted() : std::string_view();
    // bytea's hex form: '\x…', or E'\\x…' while backslashes escape.
    const std::size_t x = data.find("x");
    call.known = false;
    // Only E, quotes and backslashes may stand before the first x; otherwise that x belongs to
    // ordinary text and the length stays unknown.
    if (data.size() >= 2 && x != std::string_view::npos &&
        data.substr(0, x).find_first_not_of("Ee'\\") == std::string_view::npos) {
      // Drops everything through the x and the closing quote: '\x0aff' has 8 bytes with x at 2,
      // which leaves 4 digits, so 2 bytes. An empty '\x' is known to write 0 bytes.
      const std::string_view hex = data.substr(x + 1, data.size() - x - 2);
      call.known = hex.size() % 2 == 0 &&
                   hex.find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos;
      call.bytes = hex.size() / 2;
    }
  }
  return call;
}

namespace {

// The hex digits of bytea's hex form in a quoted text: '\x…', or E'\\x…' while backslashes
// escape; empty when it is not one, or its digits do not make whole bytes.
std::string_view hexDigitsOf(std::string_view data) {
  // Since empty also means "not hex", a write of zero bytes is never marked cuttable by
  // largeObjectWriteOf.
  const std::size_t x = data.find('x');
  if (data.size() < 2 || x == std::string_view::npos ||
      data.substr(0, x).find_first_not_of("Ee'\\") != std::string_view::npos) {
    return {};
  }
  const std::string_view hex = data.substr(x + 1, data.size() - x - 2);
  if (hex.size() % 2 != 0 ||
      hex.find_first_not_of("0123456789abcdefABCDEF") != std::string_view::npos) {
    return {};
  }
  return hex;
}

}  // namespace

// Builds a statement that writes a slice of the data. from and count are in hex digits, two to a
// byte, so both must be even to keep bytes whole. For lo_put the offset moves along: offset 1000
// with from 400 gives 1200. lowrite needs none, as its descriptor keeps the position.
std::string LargeObjectWrite::textOf(std::size_t from, std::size_t count,
                                     std::string_view lead) const {
  std::string text(lead);
  text += head;
  if (put) {
    text += std::to_string(offset + from / 2);
    text += beforeHex;
  }
  text += hex.substr(from, count);
  text += tail;
  return text;
}

// Splits a write into the pieces textOf joins again. «SELECT lo_put('16401', 0, '\x0aff');» gives
// head «SELECT lo_put('16401', », offset 0, beforeHex «, '\x», hex «0aff» and tail «');». Every
// early return comes before cuttable is set, so the pieces may be used for cutting only when it is
// true.
LargeObjectWrite largeObjectWriteOf(const QueryPart& part) {
  LargeObjectWrite w;
  if (part.spilled()) return w;
  const std::string_view text = part.text();
  TextCursor c(text);
  const std::string_view f = calledFunction(c);
  w.put = is(f, "lo_put");
  if (!w.put && !is(f, "lowrite")) return w;
  const std::size_t start = blanksAndCommentsLength(text, postgresqlComments);
  std::string_view offset;
  if (w.put) {
    if (c.quoted().empty() || !c.take(',')) return w;
    offset = c.name();
    // name() also accepts letters and dots, so the digits are checked first; stoull would read 10x
    // as 10.
    if (offset.empty() || offset.find_first_not_of("0123456789") != std::string_view::npos) {
      return w;
    }
    w.offset = std::stoull(std::string(offset));
  } else {
    c.name();  // the descriptor
  }
  if (!c.take(',')) return w;
  w.literal = c.quoted();
  w.hex = hexDigitsOf(w.literal);
  // Nothing but blanks and comments may follow the «;», because the tail is repeated with every
  // slice.
  if (w.hex.empty() || !c.take(')') || !c.take(';') || !c.untilEnd().empty()) return w;
  // Turns a view into its position in text, which works only while the views point into that same
  // text and are not copies.
  const auto at = [&](std::string_view v) {
    return static_cast<std::size_t>(v.data() - text.data());
  };
  const std::size_t hexBegin = at(w.hex);
  if (w.put) {
    w.head = text.substr(start, at(offset) - start);
    w.beforeHex = text.substr(at(offset) + offset.size(), hexBegin - at(offset) - offset.size());
  } else {
    w.head = text.substr(start, hexBegin - start);
  }
  w.tail = text.substr(hexBegin + w.hex.size());
  w.cuttable = true;
  return w;
}

bool grantsOrRevokes(const QueryPart& part) {
  const LeadingWords lead = leadingWordsOf(part, postgresqlComments);
  return lead.count > 0 && (is(lead.words[0], "grant") || is(lead.words[0], "revoke"));
}

// The whole word must match, and in lower case, since psql's command names are case-sensitive.
bool endsPsqlStatement(std::string_view word) {
  if (word.size() < 2 || word[0] != '\\') return false;
  const std::string_view name = word.substr(1);
  return name == "g" || name == "gx" || name == "gset" || name == "gexec" || name == "gdesc" ||
         name == "crosstabview" || name == "watch";
}

PsqlVariableCommand psqlVariableCommandOf(std::string_view line) {
  PsqlVariableCommand command;
  std::string_view s = trimBlanks(line);
  // The command's name runs to a blank or to the backslash of the next command.
  std::size_t n = 1;
  while (n < s.size() && !isBlank(s[n]) && s[n] != '\\') ++n;
  const std::string_view word = s.substr(0, n);
  if (word != "\\set" && word != "\\unset") return command;
  s = trimBlanks(s.substr(n));
  std::size_t e = 0;
  while (e < s.size() && !isBlank(s[e]) && s[e] != '\\') ++e;
  command.name = s.substr(0, e);
  command.unset = word == "\\unset";
  return command;
}

// Lists the variables from the columns named with AS: «SELECT count(*) AS n, CAST(x AS int) AS t
// \gset p_» gives «:p_n, :p_t». The AS inside CAST stands at depth 1 and is passed over; a column
// without AS is not listed.
std::string gsetVariablesOf(const QueryPart& part) {
  std::string names;
  const std::size_t n = part.tokens.size();
  std::size_t gset = n;
  for (std::size_t i = 0; i < n; ++i) {
    // No break: with several \gset words the last one counts.
    if (part.tokens[i].type == TokenType::Word && part.literal(i) == "\\gset") gset = i;
  }
  if (gset == n) return names;
  // The prefix: the word after \gset on its line.
  std::string_view prefix;
  if (gset + 1 < n) {
    prefix = trimBlanks(part.literal(gset + 1));
    prefix = prefix.substr(0, std::min(prefix.find_first_of(" \t\\"), prefix.size()));
  }
  std::int64_t depth = 0;
  for (std::size_t i = 0; i + 1 < gset; ++i) {
    const TokenType t = part.tokens[i].type;
    if (t == TokenType::OpenParen) ++depth;
    if (t == TokenType::CloseParen) --depth;
    if (depth != 0 || t != TokenType::Word || !is(part.literal(i), "as")) continue;
    std::size_t k = i + 1;
    while (k < gset && part.tokens[k].type == TokenType::Whitespace) ++k;
    if (k >= gset) break;
    if (!names.empty()) names += ", ";
    names += ":" + std::string(prefix) + std::string(part.literal(k));
  }
  return names;
}

}  // namespace halvorix::sql
