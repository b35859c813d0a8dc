#include "core/sql/parser.h"

#include "core/sql/escapestrings.h"
#include "core/sql/sqlitestate.h"
#include "core/sql/statementkind.h"
#include "core/sql/text.h"

namespace halvorix::sql {

namespace {

constexpr std::string_view sandboxLineRest = "*M!999999\\-";

// «!40101», «M!100101» or «!» as a whole word: the rest of a versioned comment opener after «/*».
// The servers read a version of five or six digits; other digits are the statement's first word
// («/*!40 SET …» is no SET).
bool isVersionMark(std::string_view s) {
  if (s.empty() || versionMarkLength(s) != s.size()) return false;
  const std::size_t digits = s.size() - (s.starts_with("M!") ? 2 : 1);
  return digits == 0 || digits == 5 || digits == 6;
}

// Whether `v` (without blanks around it) names one variable, as the left of a SET's «=»: a
// scope word and blanks before it («SESSION sql_mode»), then letters, digits, «_», «$», «.», «@»
// and bytes of multi-byte characters, or quoted parts («@`a b`», «@'x'»), and no blank.
bool isVariableName(std::string_view v) {
  for (std::string_view scope : {"global", "session", "local", "persist", "persist_only"}) {
    if (startsWithIgnoringCase(v, scope) && v.size() > scope.size() && isBlank(v[scope.size()])) {
      v = trimBlanks(v.substr(scope.size()));
      break;
    }
  }
  if (v.empty()) return false;
  for (std::size_t k = 0; k < v.size(); ++k) {
    const auto c = static_cast<unsigned char>(v[k]);
    if (c == '`' || c == '\'' || c == '"') {
      const std::size_t close = v.find(static_cast<char>(c), k + 1);
      if (close == std::string_view::npos) return false;
      k = close;
    } else if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 c == '_' || c == '$' || c == '.' || c == '@' || c >= 0x80)) {
      return false;
    }
  }
  return true;
}

// Records the assignments of a SET statement: the pieces between its top-level commas, after the
// keyword SET and up to its terminator or the «*/» that closes a versioned comment. Returns whether
// the statement has the shape of a SET that the server runs: a list of pieces, none of them
// empty, in parentheses that pair, each with a variable's name before its «=» and something after
// it (or without one: NAMES …, CHARSET …, CHARACTER SET …), and inside a versioned comment closed
// before its terminator. «SET ,sql_mode = …», «SET a = 1,,b = 2», «SET s SET a = 1» and
// «/*!40101 SET sql_mode = '…';» are rejected whole.
bool recordAssignments(QueryPart& part) {
  std::size_t i = 0;
  while (i < part.tokens.size() && part.tokens[i].type != TokenType::Set) ++i;
  std::size_t begin = std::string::npos;  // of the piece being read
  std::size_t end = 0;
  int depth = 0;
  bool wellFormed = i < part.tokens.size();
  auto close = [&] {
    if (begin == std::string::npos) {
      wellFormed = false;  // «SET ,a = 1», «SET a = 1,,b = 2», «SET a = 1,»
      return;
    }
    const std::string_view piece = std::string_view(part.text()).substr(begin, end - begin);
    // The first «=» outside quoted names and texts.
    std::size_t eq = std::string_view::npos;
    for (std::size_t k = 0, quote = 0; k < piece.size() && eq == std::string_view::npos; ++k) {
      const char c = piece[k];
      if (quote != 0) {
        if (c == static_cast<char>(quote)) quote = 0;
      } else if (c == '\'' || c == '"' || c == '`') {
        quote = static_cast<unsigned char>(c);
      } else if (c == '=') {
        eq = k;
      }
    }
    QueryPart::Assignment a{begin, piece.size(), 0, 0, false};
    // Without «=», only the character set's forms.
    if (eq == std::string_view::npos && !startsWithIgnoringCase(piece, "names") &&
        !startsWithIgnoringCase(piece, "charset") &&
        !startsWithIgnoringCase(piece, "character set")) {
      wellFormed = false;
    }
    if (eq != std::string_view::npos) {
      std::string_view left = piece.substr(0, eq);
      if (!left.empty() && left.back() == ':') left.remove_suffix(1);
      left = trimBlanks(left);
      const std::string_view right = trimBlanks(piece.substr(eq + 1));
      a = {begin + static_cast<std::size_t>(left.data() - piece.data()), left.size(),
           begin + static_cast<std::size_t>(right.data() - piece.data()), right.size(), true};
      if (!isVariableName(left) || right.empty()) wellFormed = false;
    }
    part.assignments.push_back(a);
    begin = std::string::npos;
  };
  // Inside a versioned comment («/*!40101 SET ... */») its «*/» ends the statement; a comment
  // opened in a value («/*!80000 '+'*/») closes there.
  bool versioned = false;
  for (std::size_t k = 0; k < i; ++k) versioned |= part.tokens[k].type == TokenType::Asterisk;
  int innerComments = 0;
  bool closed = false;  // the versioned comment's «*/» came before the terminator
  for (++i; i < part.tokens.size(); ++i) {
    const auto& t = part.tokens[i];
    // Under another delimiter a «;» ends the SET statement, though not the part.
    if (t.type == TokenType::Terminator ||
        (t.type == TokenType::Word && t.size == 1 && part.text()[t.begin] == ';')) {
      break;
    }
    const bool slashFollows = i + 1 < part.tokens.size() && part.literal(i + 1).substr(0, 1) == "/";
    const bool starFollows =
        i + 1 < part.tokens.size() && part.tokens[i + 1].type == TokenType::Asterisk;
    if (t.type == TokenType::Word && part.literal(i).back() == '/' && starFollows) ++innerComments;
    if (t.type == TokenType::Asterisk && slashFollows) {
      if (innerComments == 0 && versioned) {
        closed = true;
        break;
      }
      if (innerComments > 0) --innerComments;
    }
    if (t.type == TokenType::OpenParen) ++depth;
    if (t.type == TokenType::CloseParen && --depth < 0) wellFormed = false;
    if (t.type == TokenType::Comma && depth == 0) {
      close();
      continue;
    }
    if (t.type == TokenType::Whitespace) continue;
    if (begin == std::string::npos) begin = t.begin;
    end = t.begin + t.size;
  }
  close();
  // The server rejects a statement whose comment stays open («/*!40101 SET a = 1;»).
  return wellFormed && depth == 0 && (closed || !versioned);
}

// Recognises «/*!40101 SET ...» (or «/*M!...»): a SET statement inside a versioned comment, from
// the tokens kept after the «/» that opened the part.
class VersionedSetOpener {
 public:
  explicit VersionedSetOpener(bool opened) : seen_(opened ? Seen::Slash : Seen::Nothing) {}
  // Takes the token of type `type` kept last; true when it is the SET that the opener leads to.
  bool isSet(const QueryPart& part, TokenType type) {
    switch (seen_) {
      case Seen::Nothing:
        return false;
      case Seen::Slash:
        seen_ = type == TokenType::Asterisk ? Seen::Star : Seen::Nothing;
        return false;
      case Seen::Star:
        seen_ = type == TokenType::Word && isVersionMark(part.literal(part.tokens.size() - 1))
                    ? Seen::Mark
                    : Seen::Nothing;
        return false;
      case Seen::Mark:
        // Blanks only: to the server a byte-order mark there is a word.
        if (type == TokenType::Whitespace &&
            part.literal(part.tokens.size() - 1).find('\xEF') == std::string_view::npos) {
          return false;
        }
        seen_ = Seen::Nothing;
        return type == TokenType::Set;
    }
    return false;
  }

 private:
  enum class Seen : std::uint8_t { Nothing, Slash, Star, Mark };
  Seen seen_;
};

}  // namespace

std::string_view delimiterOfCommand(std::string_view rest) {
  std::size_t b = 0;
  while (b < rest.size() && (rest[b] == ' ' || rest[b] == '\t')) ++b;
  std::size_t e = b;
  while (e < rest.size() && rest[e] != ' ' && rest[e] != '\t' && rest[e] != '\r' &&
         rest[e] != '\n') {
    ++e;
  }
  return rest.substr(b, e - b);
}

Parser::Parser(Scanner& scanner, const DialectRules& dialect) : scanner_(scanner), rules_(dialect) {
  scanner_.setLexicon(rules_.lexicon);
}

MaybeError Parser::scan(QueryPart& part, TokenType& type) {
  if (held_.held) {
    held_.held = false;
    type = held_.type;
    part.text().append(held_.literal);
    tokenBeganLine_ = held_.beganLine;
    return std::nullopt;
  }
  MaybeError err = scanner_.scanAppend(part.text(), type);
  tokenBeganLine_ = scanner_.tokenBeganLine();
  return err;
}

void Parser::unscan(QueryPart& part, TokenType type, std::size_t begin) {
  // A token too long to be held whole (QueryPart::spill) stays with this part instead: the
  // bytes keep their order, only the next part begins after it.
  if (!part.takeBack(begin, held_.literal)) {
    keep(part, type, begin);
    return;
  }
  held_.type = type;
  held_.beganLine = tokenBeganLine_;
  held_.held = true;
}

MaybeError Parser::parseNext(QueryPart& part) {
  MaybeError err;
  if (aheadNext_ < aheadCount_) {
    err = handOutAhead(part);
  } else {
    err = parseOne(part);
    // The rows of an INSERT are read to the statement's end before its head is handed out.
    if (!err && part.type == QueryPartType::InsertHead && !part.copy &&
        place_ == Place::AwaitingRow) {
      readRowsAhead(part);
    }
  }
  // Rows and finishing clauses, the bulk of a dump, tell nothing.
  if (part.type != QueryPartType::Row && part.type != QueryPartType::FinishingClause) {
    part.description = describePart(part, rules_);
  }
  return err;
}

MaybeError Parser::parseOne(QueryPart& part) {
  MaybeError err;
  do {
    leftOut_ = false;
    const bool escapes = backslashEscapes_;
    // The rows made of COPY data write their own literals.
    const bool copyRows = copyRows_;
    err = parseNextPart(part);
    if (withoutClient_ && rules_.psqlStatements && !copyRows) writeEscapeStrings(part, escapes);
    // A line comment that opens the next part sees the byte this one ended with.
    if (part.size() > 0) scanner_.setByteBefore(static_cast<unsigned char>(part.text().back()));
  } while (!err && leftOut_);
  return err;
}

MaybeError Parser::handOutAhead(QueryPart& part) {
  swap(part, ahead_[aheadNext_]);
  if (++aheadNext_ < aheadCount_) return std::nullopt;
  aheadCount_ = aheadNext_ = 0;  // the parts keep their storage for the next statement
  return std::exchange(aheadErr_, std::nullopt);
}

namespace {

// Whether a part read inside a VALUES list is what such a list holds: a row («(…)», with what
// trails it), a finishing clause, or a client's command line between rows. Anything else (a
// statement that began in a row and ended there, a row after a word) shows that the rows do not
// read as rows.
bool readsAsRows(const QueryPart& part) {
  if (part.clientCommand || part.type == QueryPartType::FinishingClause ||
      part.type == QueryPartType::Delimiter || part.type == QueryPartType::End) {
    return true;
  }
  if (part.type != QueryPartType::Row) return false;
  for (const QueryPart::TokenSpan& t : part.tokens) {
    if (t.type != TokenType::Whitespace) return t.type == TokenType::OpenParen;
  }
  return false;
}

}  // namespace

void Parser::readRowsAhead(QueryPart& head) {
  std::size_t bytes = head.size();
  bool rows = true;
  while ((inValues() || place_ == Place::FinishingClause) && bytes <= maxRowsAhead) {
    if (aheadCount_ == ahead_.size()) ahead_.emplace_back();
    QueryPart& next = ahead_[aheadCount_++];
    aheadErr_ = parseOne(next);
    if (aheadErr_ || next.type == QueryPartType::End) return;  // a dump cut short: as it comes
    rows = rows && readsAsRows(next);
    bytes += next.size();
  }
  // A dump cut short inside the rows keeps the parts it has, as it comes.
  if (rows || bytes > maxRowsAhead || endedInsideInsert_) return;
  // The statement goes on as it stood, one part that nothing cuts or ends otherwise.
  for (std::size_t i = 0; i < aheadCount_; ++i) {
    if (ahead_[i].spilled()) return;
  }
  head.type = QueryPartType::Statement;
  head.notRows = true;
  for (std::size_t i = 0; i < aheadCount_; ++i) {
    const QueryPart& p = ahead_[i];
    const std::size_t offset = head.size();
    for (QueryPart::TokenSpan t : p.tokens) {
      t.begin += offset;
      head.tokens.push_back(t);
    }
    head.text() += p.text();
  }
  aheadCount_ = 0;
}

std::pair<QueryPart, MaybeError> Parser::parseNext() {
  QueryPart part;
  MaybeError err = parseNext(part);
  return {std::move(part), std::move(err)};
}

MaybeError Parser::parseNextPart(QueryPart& part) {
  part.clear();
  scanner_.watch(&part);
  if (place_ == Place::CopyData) return copyRows_ ? readCopyRow(part) : readCopyLine(part);
  const bool atStatementStart = betweenStatements();
  // Before the first token of a statement, perhaps read ahead by the part before.
  const bool statementBegins = place_ == Place::BetweenStatements || place_ == Place::InStatement;
  if (atStatementStart && lastHeadHeld_ && scanner_.delimiter() == ";" && reuseLastHead(part)) {
    if (wholeRuns_) takeWholeRow(part);
    return std::nullopt;
  }
  const std::uint64_t droppedBefore = scanner_.dropped();
  TokenType t;
  std::size_t begin;
  if (auto err = readFirstToken(part, t, begin)) return err;
  if (t == TokenType::Eof) {
    part.type = QueryPartType::End;
    if (place_ == Place::AwaitingRow) endedInsideInsert_ = true;
    return std::nullopt;
  }
  Opening opening;
  MaybeError err;
  if (readOpening(part, t, begin, statementBegins, opening, err)) return err;
  keep(part, t, begin);
  err = parseQueryPart(part, opening.versionedComment);
  // «SELECT … INTO @v» and «SELECT @v := …» set session state like SET @v.
  if (!err && opening.select && part.type == QueryPartType::Statement &&
      assignsUserVariables(part)) {
    part.type = QueryPartType::Set;
  }
  if (!err && atStatementStart) rememberHead(part, droppedBefore);
  return err;
}

// The readers of a part below are small for the reader's sake; the compiler is asked to put the
// hot ones back into one (always_inline): out of line they cost the reading chain 6% more
// instructions by callgrind, inline 5% fewer than the two long functions they replace.

// The first token of a part that is not whitespace, the whitespace before it kept; `begin` is
// where it begins in the part's text.
[[gnu::always_inline]] inline MaybeError Parser::readFirstToken(QueryPart& part, TokenType& type,
                                                                std::size_t& begin) {
  // Comments before a statement are dropped; from its first token on they are its own bytes.
  scanner_.setKeepComments((place_ != Place::BetweenStatements && !afterCommandLine_) ||
                           held_.held);
  begin = part.size();
  // In a VALUES list the next row's «(» most often follows the «,» at once.
  if (place_ == Place::AwaitingRow && !held_.held && scanner_.takeSingle(part.text(), '(')) {
    type = TokenType::OpenParen;
  } else if (auto err = scan(part, type)) {
    return err;
  }
  afterCommandLine_ = false;
  if (place_ == Place::BetweenStatements) place_ = Place::InStatement;
  scanner_.setKeepComments(true);
  if (type == TokenType::Whitespace) {
    keep(part, type, begin);
    begin = part.size();
    return scan(part, type);
  }
  return std::nullopt;
}

// What the first token of a statement, of type `type` at `begin` and not yet kept, tells: the
// part's type, and whether the statement is a client command line, which it then reads whole
// (true, with `err` its outcome).
[[gnu::always_inline]] inline bool Parser::readOpening(QueryPart& part, TokenType type,
                                                       std::size_t begin, bool statementBegins,
                                                       Opening& opening, MaybeError& err) {
  switch (type) {
    case TokenType::Use:
      part.type = QueryPartType::Use;
      return statementBegins && tokenBeganLine_ && takeCommandLine(part, type, begin, err);
    case TokenType::Insert:
    case TokenType::Replace:
      // Statements under another delimiter (routine bodies and the like) are never cut into rows.
      if (scanner_.delimiter() == ";") {
        part.type = QueryPartType::InsertHead;
        if (!inInsert()) place_ = Place::InsertHead;
      }
      return false;
    case TokenType::Set:
      // After a row's «,» a SET is a word of a statement that the server rejects.
      if (statementBegins) part.type = QueryPartType::Set;
      return false;
    case TokenType::OpenParen:
      openBraces_ = 1;
      return false;
    case TokenType::Word:
      break;
    default:
      return false;
  }
  const std::string_view word = part.textFrom(begin);
  if (statementBegins && tokenBeganLine_ && takeCommandLine(part, type, begin, err)) return true;
  const Lexicon& lexicon = rules_.lexicon;
  if (!lexicon.backslashCommands.empty() && statementBegins && word[0] == '\\') {
    keep(part, type, begin);
    part.clientCommand = true;
    QueryPartType commandType = QueryPartType::Statement;
    for (const ClientCommand& c : lexicon.backslashCommands) {
      if (word == c.name) commandType = c.type;
    }
    err = parseClientCommand(part, commandType);
    if (!err && withoutClient_) err = psqlCommandWithoutClient(part);
    // A new session reads '…' by the server's default again.
    if (!err && commandType == QueryPartType::Connect) scanner_.setBackslashEscapes(false);
    return true;
  }
  if (rules_.psqlStatements && equalsIgnoringCase(word, "reset")) {
    part.type = QueryPartType::Set;
    return false;
  }
  if (lexicon.delimiterCommand && equalsIgnoringCase(word, "delimiter")) {
    if (scanner_.nextBytesAre(" ") || scanner_.nextBytesAre("\t")) {
      keep(part, type, begin);
      err = parseClientCommand(part, QueryPartType::Delimiter);
      return true;
    }
  } else if (lexicon.executableComments && word == "/") {
    // Inside a statement the client runs «\-» and reads the rest of the line as the statement's.
    if (statementBegins && scanner_.nextBytesAre(sandboxLineRest)) {
      keep(part, type, begin);
      err = parseClientCommand(part, QueryPartType::Sandbox);
      return true;
    }
    opening.versionedComment = statementBegins;
  } else if (equalsIgnoringCase(word, "pragma")) {
    part.type = QueryPartType::Set;  // SQLite's session settings, repeated like SET
  } else if (equalsIgnoringCase(word, "select")) {
    opening.select = rules_.selectSetsVariables;
  }
  return false;
}

// The rest of a part after its first token: to the statement's terminator, or in an INSERT to
// VALUES or the «)» that ends a row; then what trails it.
MaybeError Parser::parseQueryPart(QueryPart& part, bool versionedComment) {
  VersionedSetOpener opener(versionedComment);
  // A statement of a dialect whose triggers hold «;» (SQLite) that begins with CREATE or EXPLAIN
  // may be a trigger: its tokens go through sqlite3_complete's steps.
  SqliteState sqlite = SqliteState::Normal;
  if (rules_.triggerBodies && !inInsert() && !part.tokens.empty()) {
    sqlite = SqliteState::Start;
    for (std::size_t i = 0; i < part.tokens.size(); ++i) {
      sqlite = nextSqliteState(sqlite, part.tokens[i].type, part.literal(i));
    }
  }
  // psql's: a «;» in parentheses or in a routine's BEGIN … END ends nothing.
  const bool psql = rules_.psqlStatements && !inInsert();
  PsqlStatementDepth depth;
  bool innerTerminator = false;  // a «;» that psql reads as the statement's own
  if (psql) {
    for (std::size_t i = 0; i < part.tokens.size(); ++i) {
      depth.take(part.tokens[i].type, part.literal(i));
    }
  }
  for (;;) {
    std::size_t begin = part.size();
    TokenType t;
    if (auto err = scanInStatement(part, t, begin)) return err;
    if (psql && t != TokenType::Eof) {
      if (t == TokenType::Terminator && depth.holdsTerminator()) {
        keep(part, t, begin);
        innerTerminator = true;
        continue;
      }
      depth.take(t, part.textFrom(begin));
      // «\g», «\gset» and the like send the statement: it ends with their line.
      if (t == TokenType::Word && endsPsqlStatement(part.textFrom(begin))) {
        if (withoutClient_) {
          return Error(Errc::ToolCannotRun, "holds psql's command «" +
                                                std::string(part.textFrom(begin)) +
                                                "», which only psql runs: split it for psql");
        }
        keep(part, t, begin);
        begin = part.size();
        if (auto err = scanner_.scanRestOfLine(part.text())) return err;
        if (part.size() > begin) keep(part, TokenType::Word, begin);
        place_ = Place::BetweenStatements;
        break;
      }
    }
    if (sqlite != SqliteState::Normal && t != TokenType::Eof) {
      sqlite = nextSqliteState(sqlite, t, part.textFrom(begin));
      if (sqlite == SqliteState::Semi) {
        keep(part, t, begin);  // a «;» inside a trigger's body
        continue;
      }
    }
    if (t == TokenType::Terminator || t == TokenType::Eof) {
      if (t == TokenType::Eof && place_ == Place::AwaitingRow) endedInsideInsert_ = true;
      place_ = Place::BetweenStatements;
      if (t == TokenType::Terminator) keep(part, t, begin);
      break;
    }
    keep(part, t, begin);
    if (opener.isSet(part, t)) part.type = QueryPartType::Set;
    if (endsInsertPart(part, t)) break;
    if (place_ == Place::FinishingClause) part.type = QueryPartType::FinishingClause;
  }
  if (part.type == QueryPartType::Set) followSet(part);
  if (psql && place_ == Place::BetweenStatements) {
    // «SELECT pg_catalog.set_config('search_path', '', false);» sets the session as SET does.
    if (part.type == QueryPartType::Statement && !settingOf(part).empty()) {
      part.type = QueryPartType::Set;
      followSet(part);
    }
    if (part.type == QueryPartType::Statement && !part.tokens.empty() &&
        part.tokens.back().type == TokenType::Terminator) {
      if (withoutClient_) {
        if (auto err = largeObjectCallWithoutClient(part)) return err;
      }
      if (toolCutsStatements_ && innerTerminator) wrapInDelimiterLines(part);
      if (const CopyData data = copyDataOf(part); data != CopyData::None) {
        return readCopyHead(part, data);
      }
    }
  }
  return readTrailer(part);
}

// The next token of a statement; inside a value row, what needs no token of its own first.
[[gnu::always_inline]] inline MaybeError Parser::scanInStatement(QueryPart& part, TokenType& type,
                                                                 std::size_t& begin) {
  // The inside of a value row is the bulk of a dump: take what needs no token in one run.
  if (inValues() && openBraces_ > 0 && !held_.held &&
      scanner_.scanRowRun(part.text(), openBraces_) > 0) {
    keep(part, TokenType::Word, begin);
    begin = part.size();
    // The run most often stops at the parenthesis that closes the row.
    if (openBraces_ == 1 && scanner_.takeSingle(part.text(), ')')) {
      type = TokenType::CloseParen;
      return std::nullopt;
    }
  }
  return scan(part, type);
}

// The VALUES list of an INSERT, token by kept token: true when the token ends the part, at VALUES
// (the head ends there) or at the «)» that closes a row.
[[gnu::always_inline]] inline bool Parser::endsInsertPart(QueryPart& part, TokenType type) {
  if (!inInsert()) return false;
  if (type == TokenType::Values) {
    place_ = Place::AwaitingRow;
    return true;
  }
  if (!inValues()) return false;
  if (type == TokenType::OpenParen) {
    ++openBraces_;
  } else if (type == TokenType::CloseParen && openBraces_-- == 1) {
    part.type = QueryPartType::Row;
    place_ = Place::AfterRow;
    return true;
  }
  return false;
}

void Parser::followSet(QueryPart& part) {
  const bool wellFormed = recordAssignments(part);
  if (rules_.psqlStatements) {
    if (const std::optional<bool> escapes = backslashEscapesAfter(part)) {
      scanner_.setBackslashEscapes(*escapes);
      backslashEscapes_ = *escapes;
      lastHeadHeld_ = false;  // its tokens were read by the rules before
    }
    return;
  }
  // The quote rules of sql_mode hold from the token after the statement on, unless the server
  // rejects the statement.
  if (rules_.followsSqlMode && wellFormed && sqlMode_.follow(part)) {
    scanner_.setBackslashEscapes(!sqlMode_.rules().noBackslashEscapes);
    scanner_.setAnsiQuotes(sqlMode_.rules().ansiQuotes);
    lastHeadHeld_ = false;  // its tokens were read by the rules before
  }
}

// What directly follows the end belongs to the part: whitespace, and after a row its «,» or «;».
// Comments there lie between statements unless the statement goes on. A token that belongs to
// the next part is handed back.
[[gnu::always_inline]] inline MaybeError Parser::readTrailer(QueryPart& part) {
  scanner_.setKeepComments(place_ != Place::BetweenStatements);
  std::size_t begin = part.size();
  const bool rowEnded = part.type == QueryPartType::Row && !held_.held;
  if (rowEnded && scanner_.takeSingle(part.text(), ',')) {
    keep(part, TokenType::Comma, begin);
    place_ = Place::AwaitingRow;
    // A long row gains nothing from a run, and may be held only in part (QueryPart::holdLittle).
    if (wholeRuns_ && scanner_.rowRulesApply() && part.size() < heldTokenLimit) {
      takeRowRun(part);
    }
    return std::nullopt;
  }
  TokenType t;
  if (rowEnded && scanner_.takeSingle(part.text(), ';')) {
    t = TokenType::Terminator;
  } else if (auto err = scan(part, t)) {
    return err;
  }
  if (t == TokenType::Whitespace) {
    keep(part, t, begin);
    begin = part.size();
    if (auto err = scan(part, t)) return err;
  }
  // ON after a row begins the finishing clause; so does a row alias before it («(1),(2) AS new
  // ON DUPLICATE KEY UPDATE b = new.b»), which every file of the statement needs too.
  const bool rowAlias =
      inValues() && t == TokenType::Word && equalsIgnoringCase(part.textFrom(begin), "as");
  if ((inInsert() && t == TokenType::On) || rowAlias) place_ = Place::FinishingClause;
  if (inInsert() && (t == TokenType::Comma || t == TokenType::Terminator)) {
    keep(part, t, begin);
    if (t == TokenType::Comma && inValues()) place_ = Place::AwaitingRow;
    if (t == TokenType::Terminator) place_ = Place::BetweenStatements;
  } else if (t != TokenType::Eof) {
    unscan(part, t, begin);
  }
  return std::nullopt;
}

// A head that began a statement and whose VALUES is followed by its first row's «(», all from its
// own bytes, can stand for the next statement that begins with the same bytes.
void Parser::rememberHead(const QueryPart& part, std::uint64_t droppedBefore) {
  if (part.type == QueryPartType::InsertHead && inValues() && held_.held &&
      held_.type == TokenType::OpenParen && scanner_.dropped() == droppedBefore &&
      part.size() <= maxHeldHead) {
    lastHead_.tokens.assign(part.tokens.begin(), part.tokens.end());
    lastHead_.text().assign(part.text());
    lastHeadHeld_ = true;
  }
}

// The client reads a line as one of its commands when a statement begins there and the line
// holds no delimiter and no «\\g»: a command's name («use db», in any letter case) at the line's
// start, its argument to the line's end (a command without one only alone on its line); or its
// short form («\\u db») anywhere. A line with a delimiter goes to the server («USE db;»).
// DELIMITER lines keep their own rule; a dialect without client commands (SQLite) knows none.
bool Parser::takeCommandLine(QueryPart& part, TokenType type, std::size_t begin, MaybeError& err) {
  const std::string_view word = part.textFrom(begin);
  const ClientCommand* command = nullptr;
  for (const ClientCommand& c : rules_.lexicon.clientCommands) {
    if (word.size() == 2 && word[0] == '\\' ? word[1] == c.letter
                                            : equalsIgnoringCase(word, c.name)) {
      command = &c;
      break;
    }
  }
  if (command == nullptr) return false;
  // A line that holds a delimiter or «\\g» is none, whatever else it holds: what is read already
  // may tell.
  const auto sendsToServer = [&](std::string_view text) {
    return text.find(scanner_.delimiter()) != std::string_view::npos ||
           text.find("\\g") != std::string_view::npos;
  };
  const std::string_view buffered = scanner_.bufferedInput();
  if (sendsToServer(buffered.substr(0, buffered.find('\n')))) return false;
  std::string_view line;
  if (!scanner_.peekRestOfLine(line, maxCommandLine) || sendsToServer(line)) return false;
  if (!command->takesArgument && word[0] != '\\' && !trimBlanks(line).empty()) return false;
  keep(part, type, begin);
  part.clientCommand = true;
  err = parseClientCommand(part, command->type);
  // A web tool reads no file beside the parts.
  if (!err && withoutClient_ && command->name == "source") {
    err = Error(Errc::ToolCannotRun,
                "loads a file with the client's «" + std::string(trimBlanks(part.text())) +
                    "», which a tool that imports files one by one cannot run: dump the database "
                    "with its data instead, or split it for the mysql client and keep that file "
                    "beside the parts");
  }
  return true;
}

// A client command line: the rest of the line, through its line feed, is the command's argument.
MaybeError Parser::parseClientCommand(QueryPart& part, QueryPartType type) {
  part.type = type;
  // The line is no statement, and ends none that came before it.
  if (place_ == Place::InStatement) {
    place_ = Place::BetweenStatements;
  } else {
    afterCommandLine_ = true;
  }
  const std::size_t begin = part.size();
  MaybeError err = scanner_.scanRestOfLine(part.text());
  if (part.size() > begin) keep(part, TokenType::Word, begin);
  if (err) return err;
  if (type == QueryPartType::Delimiter) {
    const std::string_view delimiter = delimiterOfCommand(part.textFrom(begin));
    if (!delimiter.empty()) scanner_.setDelimiter(delimiter);
    // What the scanner took: a line that names no delimiter (or one too long) changes nothing.
    part.delimiter = scanner_.delimiter();
  }
  return std::nullopt;
}

}  // namespace halvorix::sql

namespace halvorix::sql {

MaybeError Parser::readCopyHead(QueryPart& part, CopyData data) {
  // The data begins on the line after the statement.
  std::size_t begin = part.size();
  if (auto err = scanner_.scanRestOfLine(part.text())) return err;
  if (part.size() > begin) keep(part, TokenType::Whitespace, begin);
  if (withoutClient_) return readCopyHeadAsInsert(part, data);
  if (takeEndOfData(part)) return std::nullopt;
  if (data == CopyData::Block) {
    // Rows of CSV may run over lines, and its header must not come twice: the data stays whole,
    // with the statement.
    for (;;) {
      begin = part.size();
      if (auto err = scanner_.scanRestOfLine(part.text())) return err;
      if (part.size() == begin) {
        endedInsideCopy_ = true;
        return std::nullopt;
      }
      keep(part, TokenType::Word, begin);
      if (takeEndOfData(part)) return std::nullopt;
    }
  }
  part.type = QueryPartType::InsertHead;
  part.copy = true;
  place_ = Place::CopyData;
  return std::nullopt;
}

MaybeError Parser::readCopyLine(QueryPart& part) {
  part.type = QueryPartType::Row;
  part.copy = true;
  if (auto err = scanner_.scanRestOfLine(part.text())) return err;
  if (part.size() == 0 || part.text().back() != '\n') {
    // The input ended inside the data: a line cut short is no row.
    endedInsideCopy_ = true;
    place_ = Place::BetweenStatements;
    part.copy = false;
    part.type = part.size() == 0 ? QueryPartType::End : QueryPartType::Statement;
    if (part.size() > 0) keep(part, TokenType::Word, 0);
    return std::nullopt;
  }
  keep(part, TokenType::Word, 0);
  if (!takeEndOfData(part) && wholeRuns_) takeCopyRun(part);
  return std::nullopt;
}

std::size_t Parser::endOfDataNext() {
  if (!scanner_.nextBytesAre("\\.")) return 0;
  std::string_view line;
  if (!scanner_.peekRestOfLine(line, 4) ||
      (line != "\\.\n" && line != "\\.\r\n" && line != "\\.")) {
    return 0;
  }
  return line.size();
}

bool Parser::takeEndOfData(QueryPart& part) {
  const std::size_t n = endOfDataNext();
  if (n == 0) return false;
  const std::size_t begin = part.size();
  scanner_.takeBuffered(n, part.text());
  part.addToken(TokenType::Terminator, begin);
  place_ = Place::BetweenStatements;
  return true;
}

}  // namespace halvorix::sql
