#include "core/sql/parser.h"

#include <cstring>

#include "core/sql/rowrun.h"
#include "core/sql/statementkind.h"
#include "core/sql/text.h"

namespace halvorix::core {

namespace {

constexpr std::string_view sandboxLineRest = "*M!999999\\-";

// «!40101» or «M!100101» as a whole word: the rest of a versioned comment opener after «/*».
bool isVersionMark(std::string_view s) {
  return versionMarkLength(s) == s.size() && !s.empty() && s.back() >= '0' && s.back() <= '9';
}

// Records the assignments of a SET statement: the pieces between its top-level commas, after the
// keyword SET and up to its terminator or the «*/» that closes a versioned comment.
void recordAssignments(queryPart& part) {
  std::size_t i = 0;
  while (i < part.Tokens.size() && part.Tokens[i].Type != tokenTypeSet) ++i;
  std::size_t begin = std::string::npos;  // of the piece being read
  std::size_t end = 0;
  int depth = 0;
  auto close = [&] {
    if (begin == std::string::npos) return;
    const std::string_view piece = std::string_view(part.String()).substr(begin, end - begin);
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
    queryPart::assignment a{begin, piece.size(), 0, 0, false};
    if (eq != std::string_view::npos) {
      std::string_view left = piece.substr(0, eq);
      if (!left.empty() && left.back() == ':') left.remove_suffix(1);
      left = trimBlanks(left);
      const std::string_view right = trimBlanks(piece.substr(eq + 1));
      a = {begin + static_cast<std::size_t>(left.data() - piece.data()), left.size(),
           begin + static_cast<std::size_t>(right.data() - piece.data()), right.size(), true};
    }
    part.Assignments.push_back(a);
    begin = std::string::npos;
  };
  // Inside a versioned comment («/*!40101 SET ... */») its «*/» ends the statement; a comment
  // opened in a value («/*!80000 '+'*/») closes there.
  bool versioned = false;
  for (std::size_t k = 0; k < i; ++k) versioned |= part.Tokens[k].Type == tokenTypeAsterisk;
  int innerComments = 0;
  for (++i; i < part.Tokens.size(); ++i) {
    const auto& t = part.Tokens[i];
    // Under another delimiter a «;» ends the SET statement, though not the part.
    if (t.Type == tokenTypeQueryTerminator ||
        (t.Type == tokenTypeLexeme && t.Size == 1 && part.String()[t.Begin] == ';')) {
      break;
    }
    const bool slashFollows = i + 1 < part.Tokens.size() && part.Literal(i + 1).substr(0, 1) == "/";
    const bool starFollows =
        i + 1 < part.Tokens.size() && part.Tokens[i + 1].Type == tokenTypeAsterisk;
    if (t.Type == tokenTypeLexeme && part.Literal(i).back() == '/' && starFollows) ++innerComments;
    if (t.Type == tokenTypeAsterisk && slashFollows) {
      if (innerComments == 0 && versioned) break;
      if (innerComments > 0) --innerComments;
    }
    if (t.Type == tokenTypeLBrace) ++depth;
    if (t.Type == tokenTypeRBrace) --depth;
    if (t.Type == tokenTypeComma && depth == 0) {
      close();
      continue;
    }
    if (t.Type == tokenTypeWhitespace) continue;
    if (begin == std::string::npos) begin = t.Begin;
    end = t.Begin + t.Size;
  }
  close();
}

// The length of the run of a value row's inside at the start of `rest` (just after its «(»), when
// the row's «)» follows it and then one of `ends`; npos otherwise.
std::size_t wholeRowLength(std::string_view rest, std::string_view ends) {
  std::int64_t depth = 1;
  const rowRunEnd run = rowRun(rest.data(), rest.size(), depth);
  const std::size_t n = run.length;
  if (!run.stopped || depth != 1 || n + 2 > rest.size() || rest[n] != ')' ||
      ends.find(rest[n + 1]) == std::string_view::npos) {
    return std::string_view::npos;
  }
  return n;
}

// Records the tokens of a row whose «(» stands at `begin`, whose inside is `n` bytes long and
// which the token `end` («,» or «;») follows, as the token rules give them.
void keepRowTokens(queryPart& part, std::size_t begin, std::size_t n, tokenType end) {
  part.Tokens.push_back({tokenTypeLBrace, begin, 1});
  if (n > 0) part.Tokens.push_back({tokenTypeLexeme, begin + 1, n});
  part.Tokens.push_back({tokenTypeRBrace, begin + 1 + n, 1});
  part.Tokens.push_back({end, begin + 2 + n, 1});
}

// Marks the end of the part just taken into a run; the first one taken makes `part` a run.
void addToRun(queryPart& part, std::size_t firstEnd, std::size_t firstTokens) {
  if (part.RunEnds.empty()) part.RunEnds.push_back({firstEnd, firstTokens});
  part.RunEnds.push_back({part.Size(), part.Tokens.size()});
}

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

std::unique_ptr<parser> newParser(scanner& s) { return std::make_unique<parser>(s); }

MaybeError parser::scan(queryPart& part, tokenType& type) {
  if (hasUnreadToken) {
    hasUnreadToken = false;
    type = unreadToken.Type;
    part.text().append(unreadToken.Literal);
    tokenBeganLine_ = unreadBeganLine_;
    return std::nullopt;
  }
  MaybeError err = S.scanAppend(part.text(), type);
  tokenBeganLine_ = S.tokenBeganLine();
  return err;
}

void parser::unscan(queryPart& part, tokenType type, std::size_t begin) {
  // A token too long to be held whole (queryPart::spill) stays with this part instead: the
  // bytes keep their order, only the next part begins after it.
  if (!part.takeBack(begin, unreadToken.Literal)) {
    keep(part, type, begin);
    return;
  }
  unreadToken.Type = type;
  unreadBeganLine_ = tokenBeganLine_;
  hasUnreadToken = true;
}

MaybeError parser::parseNext(queryPart& part) {
  MaybeError err = parseNextPart(part);
  // A line comment that opens the next part sees the byte this one ended with.
  if (part.Size() > 0) S.setByteBefore(static_cast<unsigned char>(part.String().back()));
  return err;
}

std::pair<queryPart, MaybeError> parser::parseNext() {
  queryPart part;
  MaybeError err = parseNext(part);
  return {std::move(part), std::move(err)};
}

MaybeError parser::parseNextPart(queryPart& part) {
  part.clear();
  S.watch(&part);
  if (!dialectDecided) {
    dialectDecided = true;
    dialect_ = dialectOf(S.bufferedInput());
    if (dialect_ == dumpDialectPostgreSQL) return ErrorPostgreSQLDump;
    if (dialect_ == dumpDialectSQLite) S.setBackslashEscapes(false);
  }
  const bool atStatementStart = betweenStatements();
  // Before the first token of a statement, perhaps read ahead by the part before.
  const bool statementBegins = !inInsert && !scanningValues && !inQueryPartTypeInsertFinish;
  if (atStatementStart && lastHeadHeld && S.delimiter() == ";" && reuseLastHead(part)) {
    if (wholeRuns_) takeWholeRow(part);
    return std::nullopt;
  }
  const std::uint64_t droppedBefore = S.dropped();
  // Comments before a statement are dropped; from its first token on they are its own bytes.
  S.setKeepComments(inStatement_ || hasUnreadToken);
  tokenType t;
  std::size_t begin = part.Size();
  // In a VALUES list the next row's «(» most often follows the «,» at once.
  if (scanningValues && awaitingRow && !hasUnreadToken && S.takeSingle(part.text(), '(')) {
    t = tokenTypeLBrace;
  } else if (auto err = scan(part, t)) {
    return err;
  }
  inStatement_ = true;
  S.setKeepComments(true);
  if (t == tokenTypeWhitespace) {
    keep(part, t, begin);
    begin = part.Size();
    if (auto err = scan(part, t)) return err;
  }

  const bool plainDelimiter = S.delimiter() == ";";
  bool versionedOpener = false;
  bool select = false;
  switch (t) {
    case tokenTypeEOF:
      part.Type = queryPartTypeEOFParse;
      if (scanningValues && awaitingRow) endedInsideInsert = true;
      return std::nullopt;
    case tokenTypeUse:
      part.Type = queryPartTypeUseQuery;
      if (statementBegins && tokenBeganLine_) {
        MaybeError err;
        if (takeCommandLine(part, t, begin, err)) return err;
      }
      break;
    case tokenTypeInsert:
    case tokenTypeReplace:
      // Statements under another delimiter (routine bodies and the like) are never cut into rows.
      if (plainDelimiter) {
        part.Type = queryPartTypeInsertStart;
        inInsert = true;
      }
      break;
    case tokenTypeSet:
      part.Type = queryPartTypeSetQuery;
      break;
    case tokenTypeLBrace:
      openBraces = 1;
      break;
    case tokenTypeLexeme: {
      const std::string_view word = part.TextFrom(begin);
      if (statementBegins && tokenBeganLine_) {
        MaybeError err;
        if (takeCommandLine(part, t, begin, err)) return err;
      }
      if (equalsIgnoringCase(word, "delimiter")) {
        if (S.nextBytesAre(" ") || S.nextBytesAre("\t")) {
          keep(part, t, begin);
          return parseClientCommand(part, queryPartTypeDelimiter);
        }
      } else if (word == "/") {
        if (S.nextBytesAre(sandboxLineRest)) {
          keep(part, t, begin);
          return parseClientCommand(part, queryPartTypeSandbox);
        }
        versionedOpener = true;
      } else if (equalsIgnoringCase(word, "pragma")) {
        part.Type = queryPartTypeSetQuery;  // SQLite's session settings, repeated like SET
      } else if (equalsIgnoringCase(word, "select")) {
        select = dialect_ != dumpDialectSQLite;
      }
      break;
    }
    default:
      break;
  }
  keep(part, t, begin);
  MaybeError err = parseQueryPart(part, versionedOpener);

  // «SELECT … INTO @v» and «SELECT @v := …» set session state like SET @v.
  if (!err && select && part.Type == queryPartTypeQuery && assignsUserVariables(part)) {
    part.Type = queryPartTypeSetQuery;
  }
  // A head that began a statement and whose VALUES is followed by its first row's «(», all from
  // its own bytes, can stand for the next statement that begins with the same bytes.
  if (!err && part.Type == queryPartTypeInsertStart && atStatementStart && scanningValues &&
      hasUnreadToken && unreadToken.Type == tokenTypeLBrace && S.dropped() == droppedBefore &&
      part.Size() <= maxHeldHead) {
    lastHead.Tokens.assign(part.Tokens.begin(), part.Tokens.end());
    lastHead.text().assign(part.String());
    lastHeadHeld = true;
  }
  return err;
}

// Parses what a head scanned from the same bytes, in the same state, would give: the head as the
// part, its row's «(» as the token read ahead, a VALUES list waiting for its row.
bool parser::reuseLastHead(queryPart& part) {
  if (!S.takeIfNext(lastHead.String(), '(')) return false;
  part.Type = queryPartTypeInsertStart;
  part.Tokens.assign(lastHead.Tokens.begin(), lastHead.Tokens.end());
  part.text().assign(lastHead.String());
  inInsert = true;
  scanningValues = true;
  awaitingRow = true;
  inStatement_ = true;
  unreadToken.Type = tokenTypeLBrace;
  unreadToken.Literal.assign("(");
  hasUnreadToken = true;
  return true;
}

// After a reused head: its row, when the read buffer holds it whole and «;» right after it, joins
// the head's part, with the tokens the row's own part would have had.
void parser::takeWholeRow(queryPart& part) {
  if (!S.rowRulesApply()) return;  // SQLite's rows, and an sql_mode's, go through the token rules
  const std::size_t n = wholeRowLength(S.bufferedInput(), ";");
  if (n == std::string_view::npos) return;
  const std::size_t begin = part.Size();
  part.text().push_back('(');  // the token read ahead
  hasUnreadToken = false;
  S.takeBuffered(n + 2, part.text());
  keepRowTokens(part, begin, n, tokenTypeQueryTerminator);
  part.Type = queryPartTypeQuery;
  part.WholeHead = begin;
  inInsert = false;
  scanningValues = false;
  awaitingRow = false;
  inStatement_ = false;
  openBraces = 0;
  takeStatementRun(part);
}

// After a one-row statement taken whole: the statements after it that begin with the same head,
// and that the read buffer holds whole, join it as a run.
void parser::takeStatementRun(queryPart& part) {
  const std::string_view head = lastHead.String();
  const std::size_t firstEnd = part.Size();
  const std::size_t firstTokens = part.Tokens.size();
  // A run stays short of `heldTokenLimit`, as in a buffer of the first reads: its tokens are
  // held whole, and tiny rows have nearly as many tokens as bytes.
  while (part.Size() < heldTokenLimit) {
    const std::string_view rest = S.bufferedInput();
    if (rest.size() <= head.size() || rest[head.size()] != '(' ||
        std::memcmp(rest.data(), head.data(), head.size()) != 0) {
      return;
    }
    const std::size_t n = wholeRowLength(rest.substr(head.size() + 1), ";");
    if (n == std::string_view::npos) return;
    const std::size_t begin = part.Size();
    S.takeBuffered(head.size() + n + 3, part.text());
    const std::size_t k = part.Tokens.size();
    part.Tokens.insert(part.Tokens.end(), lastHead.Tokens.begin(), lastHead.Tokens.end());
    for (std::size_t i = k; i < part.Tokens.size(); ++i) part.Tokens[i].Begin += begin;
    keepRowTokens(part, begin + head.size(), n, tokenTypeQueryTerminator);
    addToRun(part, firstEnd, firstTokens);
  }
}

// After a row that ends with «,»: the rows after it, each with the «,» or «;» right after it, that
// the read buffer holds whole join it as a run. A row that ends with «;» ends the run and its
// statement.
void parser::takeRowRun(queryPart& part) {
  const std::size_t firstEnd = part.Size();
  const std::size_t firstTokens = part.Tokens.size();
  while (part.Size() < heldTokenLimit) {  // as for statement runs
    const std::string_view rest = S.bufferedInput();
    std::size_t blanks = 0;
    while (blanks < rest.size() && (rest[blanks] == ' ' || rest[blanks] == '\n' ||
                                    rest[blanks] == '\t' || rest[blanks] == '\r')) {
      ++blanks;
    }
    if (blanks >= rest.size() || rest[blanks] != '(') return;
    const std::size_t n = wholeRowLength(rest.substr(blanks + 1), ",;");
    if (n == std::string_view::npos) return;
    const bool last = rest[blanks + n + 2] == ';';
    const std::size_t begin = part.Size();
    S.takeBuffered(blanks + n + 3, part.text());
    if (blanks > 0) part.Tokens.push_back({tokenTypeWhitespace, begin, blanks});
    keepRowTokens(part, begin + blanks, n, last ? tokenTypeQueryTerminator : tokenTypeComma);
    addToRun(part, firstEnd, firstTokens);
    if (last) {
      inInsert = false;
      scanningValues = false;
      awaitingRow = false;
      inStatement_ = false;
      return;
    }
  }
}

namespace {

// A command of the mysql client: its name, the letter of its short form («\\u»), whether it takes
// an argument, and what the split makes of it.
struct clientCommand {
  std::string_view name;
  char letter;
  bool takesArgument;
  queryPartType type;  // queryPartTypeQuery: written where it stands, and not repeated
};

constexpr clientCommand clientCommands[] = {
    {"?", '?', true, queryPartTypeQuery},          {"clear", 'c', false, queryPartTypeQuery},
    {"connect", 'r', true, queryPartTypeQuery},    {"edit", 'e', false, queryPartTypeQuery},
    {"ego", 'G', false, queryPartTypeQuery},       {"exit", 'q', false, queryPartTypeQuery},
    {"go", 'g', false, queryPartTypeQuery},        {"help", 'h', true, queryPartTypeQuery},
    {"nopager", 'n', false, queryPartTypeQuery},   {"notee", 't', false, queryPartTypeQuery},
    {"nowarning", 'w', false, queryPartTypeQuery}, {"pager", 'P', true, queryPartTypeQuery},
    {"print", 'p', false, queryPartTypeQuery},     {"prompt", 'R', true, queryPartTypeQuery},
    {"quit", 'q', false, queryPartTypeQuery},      {"rehash", '#', false, queryPartTypeQuery},
    {"source", '.', true, queryPartTypeQuery},     {"status", 's', false, queryPartTypeQuery},
    {"system", '!', true, queryPartTypeQuery},     {"tee", 'T', true, queryPartTypeQuery},
    {"use", 'u', true, queryPartTypeUseQuery},     {"warnings", 'W', false, queryPartTypeQuery},
    {"charset", 'C', true, queryPartTypeSetQuery},
};

}  // namespace

// The mysql client reads a line as one of its commands when a statement begins there and the
// line holds no delimiter and no «\\g»: a command's name («use db», in any letter case) at the
// line's start, its argument to the line's end (a command without one only alone on its line);
// or its short form («\\u db») anywhere. A line with a delimiter goes to the server («USE db;»).
// DELIMITER lines keep their own rule; SQLite's dumps know no such commands.
bool parser::takeCommandLine(queryPart& part, tokenType type, std::size_t begin, MaybeError& err) {
  if (dialect_ == dumpDialectSQLite) return false;
  const std::string_view word = part.TextFrom(begin);
  const clientCommand* command = nullptr;
  for (const clientCommand& c : clientCommands) {
    if (word.size() == 2 && word[0] == '\\' ? word[1] == c.letter
                                            : equalsIgnoringCase(word, c.name)) {
      command = &c;
      break;
    }
  }
  if (command == nullptr) return false;
  std::string_view line;
  if (!S.peekRestOfLine(line) || line.find(S.delimiter()) != std::string_view::npos ||
      line.find("\\g") != std::string_view::npos) {
    return false;
  }
  if (!command->takesArgument && word[0] != '\\' && !trimBlanks(line).empty()) return false;
  keep(part, type, begin);
  part.ClientCommand = true;
  err = parseClientCommand(part, command->type);
  return true;
}

// A client command line: the rest of the line, through its line feed, is the command's argument.
MaybeError parser::parseClientCommand(queryPart& part, queryPartType type) {
  part.Type = type;
  inStatement_ = false;  // the line is no statement, and ends none that came before it
  const std::size_t begin = part.Size();
  MaybeError err = S.scanRestOfLine(part.text());
  if (part.Size() > begin) keep(part, tokenTypeLexeme, begin);
  if (err) return err;
  if (type == queryPartTypeDelimiter) {
    const std::string_view delimiter = delimiterOfCommand(part.TextFrom(begin));
    if (!delimiter.empty()) S.setDelimiter(delimiter);
    // What the scanner took: a line that names no delimiter (or one too long) changes nothing.
    part.Delimiter = S.delimiter();
  }
  return std::nullopt;
}

// The transitions of sqlite3_complete: CREATE [TEMP] TRIGGER opens a body in which a «;» ends the
// statement only when END and then «;» follow it; every other statement ends at its «;».
parser::sqliteState parser::sqliteStep(sqliteState state, tokenType type,
                                       std::string_view literal) const {
  if (type == tokenTypeWhitespace) return state;
  const bool semi = type == tokenTypeQueryTerminator;
  const auto is = [&](std::string_view lower) {
    return type == tokenTypeLexeme && equalsIgnoringCase(literal, lower);
  };
  switch (state) {
    case sqliteStart:
      if (semi) return sqliteStart;
      if (is("create")) return sqliteCreate;
      return is("explain") ? sqliteExplain : sqliteNormal;
    case sqliteExplain:  // EXPLAIN [QUERY PLAN] CREATE ...
      if (semi) return sqliteStart;
      if (is("create")) return sqliteCreate;
      return is("explain") || is("temp") || is("temporary") || is("trigger") || is("end")
                 ? sqliteNormal
                 : sqliteExplain;
    case sqliteNormal:
      return semi ? sqliteStart : sqliteNormal;
    case sqliteCreate:
      if (semi) return sqliteStart;
      if (is("temp") || is("temporary")) return sqliteCreate;
      return is("trigger") ? sqliteTrigger : sqliteNormal;
    case sqliteTrigger:
      return semi ? sqliteSemi : sqliteTrigger;
    case sqliteSemi:
      if (semi) return sqliteSemi;
      return is("end") ? sqliteEnd : sqliteTrigger;
    case sqliteEnd:
      return semi ? sqliteStart : sqliteTrigger;
  }
  return sqliteNormal;
}

MaybeError parser::parseQueryPart(queryPart& part, bool versionedOpener) {
  // Recognises «/*!40101 SET ...» (or «/*M!...»): a SET statement inside a versioned comment.
  int opener = versionedOpener ? 1 : 0;  // tokens of the opener seen so far, 0 when no opener
  // In a SQLite dump, a statement that begins with CREATE or EXPLAIN may be a trigger, whose body
  // holds «;»: its tokens go through sqlite3_complete's steps.
  sqliteState sqlite = sqliteNormal;
  if (dialect_ == dumpDialectSQLite && !inInsert && !part.Tokens.empty()) {
    sqlite = sqliteStart;
    for (std::size_t i = 0; i < part.Tokens.size(); ++i) {
      sqlite = sqliteStep(sqlite, part.Tokens[i].Type, part.Literal(i));
    }
  }
  tokenType t;
  for (;;) {
    std::size_t begin = part.Size();
    bool closed = false;
    if (scanningValues && openBraces > 0 && !hasUnreadToken) {
      // The inside of a value row is the bulk of a dump: take what needs no token in one run.
      if (S.scanRowRun(part.text(), openBraces) > 0) {
        keep(part, tokenTypeLexeme, begin);
        begin = part.Size();
        // The run most often stops at the parenthesis that closes the row.
        closed = openBraces == 1 && S.takeSingle(part.text(), ')');
      }
    }
    if (closed) {
      t = tokenTypeRBrace;
    } else if (auto err = scan(part, t)) {
      return err;
    }
    if (sqlite != sqliteNormal && t != tokenTypeEOF) {
      sqlite = sqliteStep(sqlite, t, part.TextFrom(begin));
      if (sqlite == sqliteSemi) {
        keep(part, t, begin);  // a «;» inside a trigger's body
        continue;
      }
    }
    if (t == tokenTypeQueryTerminator || t == tokenTypeEOF) {
      if (t == tokenTypeEOF && scanningValues && awaitingRow) endedInsideInsert = true;
      awaitingRow = false;
      inInsert = false;
      scanningValues = false;
      inQueryPartTypeInsertFinish = false;
      inStatement_ = false;
      if (t == tokenTypeQueryTerminator) keep(part, t, begin);
      break;
    }
    keep(part, t, begin);

    if (opener > 0) {
      if (opener == 1 && t == tokenTypeAsterisk) {
        opener = 2;
      } else if (opener == 2 && t == tokenTypeLexeme &&
                 isVersionMark(part.Literal(part.Tokens.size() - 1))) {
        opener = 3;
      } else if (opener == 3 && t == tokenTypeWhitespace) {
        // still the opener
      } else if (opener == 3 && t == tokenTypeSet) {
        part.Type = queryPartTypeSetQuery;
        opener = 0;
      } else {
        opener = 0;
      }
    }

    if (inInsert) {
      if (t == tokenTypeValues) {
        scanningValues = true;
        awaitingRow = true;
        break;
      }
      if (scanningValues) {
        if (t == tokenTypeLBrace) {
          ++openBraces;
        } else if (t == tokenTypeRBrace) {
          if (openBraces-- == 1) {
            part.Type = queryPartTypeInsertValue;
            awaitingRow = false;
            break;
          }
        }
      }
    }
    if (inQueryPartTypeInsertFinish) part.Type = queryPartTypeInsertFinish;
  }

  if (part.Type == queryPartTypeSetQuery) {
    recordAssignments(part);
    // The quote rules of sql_mode hold from the token after the statement on.
    if (dialect_ != dumpDialectSQLite && sqlMode_.follow(part)) {
      S.setBackslashEscapes(!sqlMode_.rules().noBackslashEscapes);
      S.setAnsiQuotes(sqlMode_.rules().ansiQuotes);
      lastHeadHeld = false;  // its tokens were read by the rules before
    }
  }

  // What directly follows the end belongs to the part: whitespace, and after a row its «,» or «;».
  // Comments there lie between statements unless the statement goes on.
  S.setKeepComments(inStatement_);
  std::size_t begin = part.Size();
  const bool rowEnded = part.Type == queryPartTypeInsertValue && !hasUnreadToken;
  if (rowEnded && S.takeSingle(part.text(), ',')) {
    keep(part, tokenTypeComma, begin);
    awaitingRow = true;
    // A long row gains nothing from a run, and may be held only in part (queryPart::holdLittle).
    if (wholeRuns_ && S.rowRulesApply() && part.Size() < heldTokenLimit) {
      takeRowRun(part);
    }
    return std::nullopt;
  }
  if (rowEnded && S.takeSingle(part.text(), ';')) {
    t = tokenTypeQueryTerminator;
  } else if (auto err = scan(part, t)) {
    return err;
  }
  if (t == tokenTypeWhitespace) {
    keep(part, t, begin);
    begin = part.Size();
    if (auto err = scan(part, t)) return err;
  }
  // ON after a row begins the finishing clause; so does a row alias before it («(1),(2) AS new
  // ON DUPLICATE KEY UPDATE b = new.b»), which every file of the statement needs too.
  const bool rowAlias = inInsert && scanningValues && t == tokenTypeLexeme &&
                        equalsIgnoringCase(part.TextFrom(begin), "as");
  if ((inInsert && t == tokenTypeOn) || rowAlias) {
    inInsert = false;
    scanningValues = false;
    inQueryPartTypeInsertFinish = true;
  }
  if (inInsert && (t == tokenTypeComma || t == tokenTypeQueryTerminator)) {
    keep(part, t, begin);
    if (t == tokenTypeComma && scanningValues) awaitingRow = true;
    if (t == tokenTypeQueryTerminator) {
      inInsert = false;
      scanningValues = false;
      inStatement_ = false;
    }
  } else if (t != tokenTypeEOF) {
    unscan(part, t, begin);
  }
  return std::nullopt;
}

}  // namespace halvorix::core
