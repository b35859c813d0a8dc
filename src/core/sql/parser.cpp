#include "core/sql/parser.h"

#include <cstring>

#include "core/sql/rowrun.h"
#include "core/sql/statementkind.h"
#include "core/sql/text.h"
#include "errors/commonerrors.h"

namespace halvorix::sql {

namespace {

constexpr std::string_view sandboxLineRest = "*M!999999\\-";

// «!40101» or «M!100101» as a whole word: the rest of a versioned comment opener after «/*».
bool isVersionMark(std::string_view s) {
  return versionMarkLength(s) == s.size() && !s.empty() && s.back() >= '0' && s.back() <= '9';
}

// Records the assignments of a SET statement: the pieces between its top-level commas, after the
// keyword SET and up to its terminator or the «*/» that closes a versioned comment.
void recordAssignments(QueryPart& part) {
  std::size_t i = 0;
  while (i < part.tokens.size() && part.tokens[i].type != TokenType::Set) ++i;
  std::size_t begin = std::string::npos;  // of the piece being read
  std::size_t end = 0;
  int depth = 0;
  auto close = [&] {
    if (begin == std::string::npos) return;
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
    if (eq != std::string_view::npos) {
      std::string_view left = piece.substr(0, eq);
      if (!left.empty() && left.back() == ':') left.remove_suffix(1);
      left = trimBlanks(left);
      const std::string_view right = trimBlanks(piece.substr(eq + 1));
      a = {begin + static_cast<std::size_t>(left.data() - piece.data()), left.size(),
           begin + static_cast<std::size_t>(right.data() - piece.data()), right.size(), true};
    }
    part.assignments.push_back(a);
    begin = std::string::npos;
  };
  // Inside a versioned comment («/*!40101 SET ... */») its «*/» ends the statement; a comment
  // opened in a value («/*!80000 '+'*/») closes there.
  bool versioned = false;
  for (std::size_t k = 0; k < i; ++k) versioned |= part.tokens[k].type == TokenType::Asterisk;
  int innerComments = 0;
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
      if (innerComments == 0 && versioned) break;
      if (innerComments > 0) --innerComments;
    }
    if (t.type == TokenType::OpenParen) ++depth;
    if (t.type == TokenType::CloseParen) --depth;
    if (t.type == TokenType::Comma && depth == 0) {
      close();
      continue;
    }
    if (t.type == TokenType::Whitespace) continue;
    if (begin == std::string::npos) begin = t.begin;
    end = t.begin + t.size;
  }
  close();
}

// The length of the run of a value row's inside at the start of `rest` (just after its «(»), when
// the row's «)» follows it and then one of `ends`; npos otherwise.
std::size_t wholeRowLength(std::string_view rest, std::string_view ends) {
  std::int64_t depth = 1;
  const RowRunEnd run = rowRun(rest.data(), rest.size(), depth);
  const std::size_t n = run.length;
  if (!run.stopped || depth != 1 || n + 2 > rest.size() || rest[n] != ')' ||
      ends.find(rest[n + 1]) == std::string_view::npos) {
    return std::string_view::npos;
  }
  return n;
}

// Records the tokens of a row whose «(» stands at `begin`, whose inside is `n` bytes long and
// which the token `end` («,» or «;») follows, as the token rules give them.
void keepRowTokens(QueryPart& part, std::size_t begin, std::size_t n, TokenType end) {
  part.tokens.push_back({TokenType::OpenParen, begin, 1});
  if (n > 0) part.tokens.push_back({TokenType::Word, begin + 1, n});
  part.tokens.push_back({TokenType::CloseParen, begin + 1 + n, 1});
  part.tokens.push_back({end, begin + 2 + n, 1});
}

// Marks the end of the part just taken into a run; the first one taken makes `part` a run.
void addToRun(QueryPart& part, std::size_t firstEnd, std::size_t firstTokens) {
  if (part.runEnds.empty()) part.runEnds.push_back({firstEnd, firstTokens});
  part.runEnds.push_back({part.size(), part.tokens.size()});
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

std::unique_ptr<Parser> newParser(Scanner& s) { return std::make_unique<Parser>(s); }

MaybeError Parser::scan(QueryPart& part, TokenType& type) {
  if (hasUnreadToken) {
    hasUnreadToken = false;
    type = unreadToken.type;
    part.text().append(unreadToken.literal);
    tokenBeganLine_ = unreadBeganLine_;
    return std::nullopt;
  }
  MaybeError err = S.scanAppend(part.text(), type);
  tokenBeganLine_ = S.tokenBeganLine();
  return err;
}

void Parser::unscan(QueryPart& part, TokenType type, std::size_t begin) {
  // A token too long to be held whole (QueryPart::spill) stays with this part instead: the
  // bytes keep their order, only the next part begins after it.
  if (!part.takeBack(begin, unreadToken.literal)) {
    keep(part, type, begin);
    return;
  }
  unreadToken.type = type;
  unreadBeganLine_ = tokenBeganLine_;
  hasUnreadToken = true;
}

MaybeError Parser::parseNext(QueryPart& part) {
  MaybeError err = parseNextPart(part);
  // A line comment that opens the next part sees the byte this one ended with.
  if (part.size() > 0) S.setByteBefore(static_cast<unsigned char>(part.text().back()));
  return err;
}

std::pair<QueryPart, MaybeError> Parser::parseNext() {
  QueryPart part;
  MaybeError err = parseNext(part);
  return {std::move(part), std::move(err)};
}

MaybeError Parser::parseNextPart(QueryPart& part) {
  part.clear();
  S.watch(&part);
  if (!dialectDecided) {
    dialectDecided = true;
    dialect_ = dialectOf(S.bufferedInput());
    if (dialect_ == Dialect::PostgreSQL) return postgreSqlDumpError;
    if (dialect_ == Dialect::SQLite) S.setBackslashEscapes(false);
  }
  const bool atStatementStart = betweenStatements();
  // Before the first token of a statement, perhaps read ahead by the part before.
  const bool statementBegins = !inInsert && !scanningValues && !inFinishingClause_;
  if (atStatementStart && lastHeadHeld && S.delimiter() == ";" && reuseLastHead(part)) {
    if (wholeRuns_) takeWholeRow(part);
    return std::nullopt;
  }
  const std::uint64_t droppedBefore = S.dropped();
  // Comments before a statement are dropped; from its first token on they are its own bytes.
  S.setKeepComments(inStatement_ || hasUnreadToken);
  TokenType t;
  std::size_t begin = part.size();
  // In a VALUES list the next row's «(» most often follows the «,» at once.
  if (scanningValues && awaitingRow && !hasUnreadToken && S.takeSingle(part.text(), '(')) {
    t = TokenType::OpenParen;
  } else if (auto err = scan(part, t)) {
    return err;
  }
  inStatement_ = true;
  S.setKeepComments(true);
  if (t == TokenType::Whitespace) {
    keep(part, t, begin);
    begin = part.size();
    if (auto err = scan(part, t)) return err;
  }

  const bool plainDelimiter = S.delimiter() == ";";
  bool versionedOpener = false;
  bool select = false;
  switch (t) {
    case TokenType::Eof:
      part.type = QueryPartType::End;
      if (scanningValues && awaitingRow) endedInsideInsert = true;
      return std::nullopt;
    case TokenType::Use:
      part.type = QueryPartType::Use;
      if (statementBegins && tokenBeganLine_) {
        MaybeError err;
        if (takeCommandLine(part, t, begin, err)) return err;
      }
      break;
    case TokenType::Insert:
    case TokenType::Replace:
      // Statements under another delimiter (routine bodies and the like) are never cut into rows.
      if (plainDelimiter) {
        part.type = QueryPartType::InsertHead;
        inInsert = true;
      }
      break;
    case TokenType::Set:
      part.type = QueryPartType::Set;
      break;
    case TokenType::OpenParen:
      openBraces = 1;
      break;
    case TokenType::Word: {
      const std::string_view word = part.textFrom(begin);
      if (statementBegins && tokenBeganLine_) {
        MaybeError err;
        if (takeCommandLine(part, t, begin, err)) return err;
      }
      if (equalsIgnoringCase(word, "delimiter")) {
        if (S.nextBytesAre(" ") || S.nextBytesAre("\t")) {
          keep(part, t, begin);
          return parseClientCommand(part, QueryPartType::Delimiter);
        }
      } else if (word == "/") {
        if (S.nextBytesAre(sandboxLineRest)) {
          keep(part, t, begin);
          return parseClientCommand(part, QueryPartType::Sandbox);
        }
        versionedOpener = true;
      } else if (equalsIgnoringCase(word, "pragma")) {
        part.type = QueryPartType::Set;  // SQLite's session settings, repeated like SET
      } else if (equalsIgnoringCase(word, "select")) {
        select = dialect_ != Dialect::SQLite;
      }
      break;
    }
    default:
      break;
  }
  keep(part, t, begin);
  MaybeError err = parseQueryPart(part, versionedOpener);

  // «SELECT … INTO @v» and «SELECT @v := …» set session state like SET @v.
  if (!err && select && part.type == QueryPartType::Statement && assignsUserVariables(part)) {
    part.type = QueryPartType::Set;
  }
  // A head that began a statement and whose VALUES is followed by its first row's «(», all from
  // its own bytes, can stand for the next statement that begins with the same bytes.
  if (!err && part.type == QueryPartType::InsertHead && atStatementStart && scanningValues &&
      hasUnreadToken && unreadToken.type == TokenType::OpenParen && S.dropped() == droppedBefore &&
      part.size() <= maxHeldHead) {
    lastHead.tokens.assign(part.tokens.begin(), part.tokens.end());
    lastHead.text().assign(part.text());
    lastHeadHeld = true;
  }
  return err;
}

// Parses what a head scanned from the same bytes, in the same state, would give: the head as the
// part, its row's «(» as the token read ahead, a VALUES list waiting for its row.
bool Parser::reuseLastHead(QueryPart& part) {
  if (!S.takeIfNext(lastHead.text(), '(')) return false;
  part.type = QueryPartType::InsertHead;
  part.tokens.assign(lastHead.tokens.begin(), lastHead.tokens.end());
  part.text().assign(lastHead.text());
  inInsert = true;
  scanningValues = true;
  awaitingRow = true;
  inStatement_ = true;
  unreadToken.type = TokenType::OpenParen;
  unreadToken.literal.assign("(");
  hasUnreadToken = true;
  return true;
}

// After a reused head: its row, when the read buffer holds it whole and «;» right after it, joins
// the head's part, with the tokens the row's own part would have had.
void Parser::takeWholeRow(QueryPart& part) {
  if (!S.rowRulesApply()) return;  // SQLite's rows, and an sql_mode's, go through the token rules
  const std::size_t n = wholeRowLength(S.bufferedInput(), ";");
  if (n == std::string_view::npos) return;
  const std::size_t begin = part.size();
  part.text().push_back('(');  // the token read ahead
  hasUnreadToken = false;
  S.takeBuffered(n + 2, part.text());
  keepRowTokens(part, begin, n, TokenType::Terminator);
  part.type = QueryPartType::Statement;
  part.wholeHead = begin;
  inInsert = false;
  scanningValues = false;
  awaitingRow = false;
  inStatement_ = false;
  openBraces = 0;
  takeStatementRun(part);
}

// After a one-row statement taken whole: the statements after it that begin with the same head,
// and that the read buffer holds whole, join it as a run.
void Parser::takeStatementRun(QueryPart& part) {
  const std::string_view head = lastHead.text();
  const std::size_t firstEnd = part.size();
  const std::size_t firstTokens = part.tokens.size();
  // A run stays short of `heldTokenLimit`, as in a buffer of the first reads: its tokens are
  // held whole, and tiny rows have nearly as many tokens as bytes.
  while (part.size() < heldTokenLimit) {
    const std::string_view rest = S.bufferedInput();
    if (rest.size() <= head.size() || rest[head.size()] != '(' ||
        std::memcmp(rest.data(), head.data(), head.size()) != 0) {
      return;
    }
    const std::size_t n = wholeRowLength(rest.substr(head.size() + 1), ";");
    if (n == std::string_view::npos) return;
    const std::size_t begin = part.size();
    S.takeBuffered(head.size() + n + 3, part.text());
    const std::size_t k = part.tokens.size();
    part.tokens.insert(part.tokens.end(), lastHead.tokens.begin(), lastHead.tokens.end());
    for (std::size_t i = k; i < part.tokens.size(); ++i) part.tokens[i].begin += begin;
    keepRowTokens(part, begin + head.size(), n, TokenType::Terminator);
    addToRun(part, firstEnd, firstTokens);
  }
}

// After a row that ends with «,»: the rows after it, each with the «,» or «;» right after it, that
// the read buffer holds whole join it as a run. A row that ends with «;» ends the run and its
// statement.
void Parser::takeRowRun(QueryPart& part) {
  const std::size_t firstEnd = part.size();
  const std::size_t firstTokens = part.tokens.size();
  while (part.size() < heldTokenLimit) {  // as for statement runs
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
    const std::size_t begin = part.size();
    S.takeBuffered(blanks + n + 3, part.text());
    if (blanks > 0) part.tokens.push_back({TokenType::Whitespace, begin, blanks});
    keepRowTokens(part, begin + blanks, n, last ? TokenType::Terminator : TokenType::Comma);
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
struct ClientCommand {
  std::string_view name;
  char letter;
  bool takesArgument;
  QueryPartType type;  // QueryPartType::Statement: written where it stands, and not repeated
};

constexpr ClientCommand clientCommands[] = {
    {"?", '?', true, QueryPartType::Statement},
    {"clear", 'c', false, QueryPartType::Statement},
    {"connect", 'r', true, QueryPartType::Statement},
    {"edit", 'e', false, QueryPartType::Statement},
    {"ego", 'G', false, QueryPartType::Statement},
    {"exit", 'q', false, QueryPartType::Statement},
    {"go", 'g', false, QueryPartType::Statement},
    {"help", 'h', true, QueryPartType::Statement},
    {"nopager", 'n', false, QueryPartType::Statement},
    {"notee", 't', false, QueryPartType::Statement},
    {"nowarning", 'w', false, QueryPartType::Statement},
    {"pager", 'P', true, QueryPartType::Statement},
    {"print", 'p', false, QueryPartType::Statement},
    {"prompt", 'R', true, QueryPartType::Statement},
    {"quit", 'q', false, QueryPartType::Statement},
    {"rehash", '#', false, QueryPartType::Statement},
    {"source", '.', true, QueryPartType::Statement},
    {"status", 's', false, QueryPartType::Statement},
    {"system", '!', true, QueryPartType::Statement},
    {"tee", 'T', true, QueryPartType::Statement},
    {"use", 'u', true, QueryPartType::Use},
    {"warnings", 'W', false, QueryPartType::Statement},
    {"charset", 'C', true, QueryPartType::Set},
};

}  // namespace

// The mysql client reads a line as one of its commands when a statement begins there and the
// line holds no delimiter and no «\\g»: a command's name («use db», in any letter case) at the
// line's start, its argument to the line's end (a command without one only alone on its line);
// or its short form («\\u db») anywhere. A line with a delimiter goes to the server («USE db;»).
// DELIMITER lines keep their own rule; SQLite's dumps know no such commands.
bool Parser::takeCommandLine(QueryPart& part, TokenType type, std::size_t begin, MaybeError& err) {
  if (dialect_ == Dialect::SQLite) return false;
  const std::string_view word = part.textFrom(begin);
  const ClientCommand* command = nullptr;
  for (const ClientCommand& c : clientCommands) {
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
  part.clientCommand = true;
  err = parseClientCommand(part, command->type);
  return true;
}

// A client command line: the rest of the line, through its line feed, is the command's argument.
MaybeError Parser::parseClientCommand(QueryPart& part, QueryPartType type) {
  part.type = type;
  inStatement_ = false;  // the line is no statement, and ends none that came before it
  const std::size_t begin = part.size();
  MaybeError err = S.scanRestOfLine(part.text());
  if (part.size() > begin) keep(part, TokenType::Word, begin);
  if (err) return err;
  if (type == QueryPartType::Delimiter) {
    const std::string_view delimiter = delimiterOfCommand(part.textFrom(begin));
    if (!delimiter.empty()) S.setDelimiter(delimiter);
    // What the scanner took: a line that names no delimiter (or one too long) changes nothing.
    part.delimiter = S.delimiter();
  }
  return std::nullopt;
}

// The transitions of sqlite3_complete: CREATE [TEMP] TRIGGER opens a body in which a «;» ends the
// statement only when END and then «;» follow it; every other statement ends at its «;».
Parser::SqliteState Parser::sqliteStep(SqliteState state, TokenType type,
                                       std::string_view literal) const {
  if (type == TokenType::Whitespace) return state;
  const bool semi = type == TokenType::Terminator;
  const auto is = [&](std::string_view lower) {
    return type == TokenType::Word && equalsIgnoringCase(literal, lower);
  };
  switch (state) {
    case SqliteState::Start:
      if (semi) return SqliteState::Start;
      if (is("create")) return SqliteState::Create;
      return is("explain") ? SqliteState::Explain : SqliteState::Normal;
    case SqliteState::Explain:  // EXPLAIN [QUERY PLAN] CREATE ...
      if (semi) return SqliteState::Start;
      if (is("create")) return SqliteState::Create;
      return is("explain") || is("temp") || is("temporary") || is("trigger") || is("end")
                 ? SqliteState::Normal
                 : SqliteState::Explain;
    case SqliteState::Normal:
      return semi ? SqliteState::Start : SqliteState::Normal;
    case SqliteState::Create:
      if (semi) return SqliteState::Start;
      if (is("temp") || is("temporary")) return SqliteState::Create;
      return is("trigger") ? SqliteState::Trigger : SqliteState::Normal;
    case SqliteState::Trigger:
      return semi ? SqliteState::Semi : SqliteState::Trigger;
    case SqliteState::Semi:
      if (semi) return SqliteState::Semi;
      return is("end") ? SqliteState::End : SqliteState::Trigger;
    case SqliteState::End:
      return semi ? SqliteState::Start : SqliteState::Trigger;
  }
  return SqliteState::Normal;
}

MaybeError Parser::parseQueryPart(QueryPart& part, bool versionedOpener) {
  // Recognises «/*!40101 SET ...» (or «/*M!...»): a SET statement inside a versioned comment.
  int opener = versionedOpener ? 1 : 0;  // tokens of the opener seen so far, 0 when no opener
  // In a SQLite dump, a statement that begins with CREATE or EXPLAIN may be a trigger, whose body
  // holds «;»: its tokens go through sqlite3_complete's steps.
  SqliteState sqlite = SqliteState::Normal;
  if (dialect_ == Dialect::SQLite && !inInsert && !part.tokens.empty()) {
    sqlite = SqliteState::Start;
    for (std::size_t i = 0; i < part.tokens.size(); ++i) {
      sqlite = sqliteStep(sqlite, part.tokens[i].type, part.literal(i));
    }
  }
  TokenType t;
  for (;;) {
    std::size_t begin = part.size();
    bool closed = false;
    if (scanningValues && openBraces > 0 && !hasUnreadToken) {
      // The inside of a value row is the bulk of a dump: take what needs no token in one run.
      if (S.scanRowRun(part.text(), openBraces) > 0) {
        keep(part, TokenType::Word, begin);
        begin = part.size();
        // The run most often stops at the parenthesis that closes the row.
        closed = openBraces == 1 && S.takeSingle(part.text(), ')');
      }
    }
    if (closed) {
      t = TokenType::CloseParen;
    } else if (auto err = scan(part, t)) {
      return err;
    }
    if (sqlite != SqliteState::Normal && t != TokenType::Eof) {
      sqlite = sqliteStep(sqlite, t, part.textFrom(begin));
      if (sqlite == SqliteState::Semi) {
        keep(part, t, begin);  // a «;» inside a trigger's body
        continue;
      }
    }
    if (t == TokenType::Terminator || t == TokenType::Eof) {
      if (t == TokenType::Eof && scanningValues && awaitingRow) endedInsideInsert = true;
      awaitingRow = false;
      inInsert = false;
      scanningValues = false;
      inFinishingClause_ = false;
      inStatement_ = false;
      if (t == TokenType::Terminator) keep(part, t, begin);
      break;
    }
    keep(part, t, begin);

    if (opener > 0) {
      if (opener == 1 && t == TokenType::Asterisk) {
        opener = 2;
      } else if (opener == 2 && t == TokenType::Word &&
                 isVersionMark(part.literal(part.tokens.size() - 1))) {
        opener = 3;
      } else if (opener == 3 && t == TokenType::Whitespace) {
        // still the opener
      } else if (opener == 3 && t == TokenType::Set) {
        part.type = QueryPartType::Set;
        opener = 0;
      } else {
        opener = 0;
      }
    }

    if (inInsert) {
      if (t == TokenType::Values) {
        scanningValues = true;
        awaitingRow = true;
        break;
      }
      if (scanningValues) {
        if (t == TokenType::OpenParen) {
          ++openBraces;
        } else if (t == TokenType::CloseParen) {
          if (openBraces-- == 1) {
            part.type = QueryPartType::Row;
            awaitingRow = false;
            break;
          }
        }
      }
    }
    if (inFinishingClause_) part.type = QueryPartType::FinishingClause;
  }

  if (part.type == QueryPartType::Set) {
    recordAssignments(part);
    // The quote rules of sql_mode hold from the token after the statement on.
    if (dialect_ != Dialect::SQLite && sqlMode_.follow(part)) {
      S.setBackslashEscapes(!sqlMode_.rules().noBackslashEscapes);
      S.setAnsiQuotes(sqlMode_.rules().ansiQuotes);
      lastHeadHeld = false;  // its tokens were read by the rules before
    }
  }

  // What directly follows the end belongs to the part: whitespace, and after a row its «,» or «;».
  // Comments there lie between statements unless the statement goes on.
  S.setKeepComments(inStatement_);
  std::size_t begin = part.size();
  const bool rowEnded = part.type == QueryPartType::Row && !hasUnreadToken;
  if (rowEnded && S.takeSingle(part.text(), ',')) {
    keep(part, TokenType::Comma, begin);
    awaitingRow = true;
    // A long row gains nothing from a run, and may be held only in part (QueryPart::holdLittle).
    if (wholeRuns_ && S.rowRulesApply() && part.size() < heldTokenLimit) {
      takeRowRun(part);
    }
    return std::nullopt;
  }
  if (rowEnded && S.takeSingle(part.text(), ';')) {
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
  const bool rowAlias = inInsert && scanningValues && t == TokenType::Word &&
                        equalsIgnoringCase(part.textFrom(begin), "as");
  if ((inInsert && t == TokenType::On) || rowAlias) {
    inInsert = false;
    scanningValues = false;
    inFinishingClause_ = true;
  }
  if (inInsert && (t == TokenType::Comma || t == TokenType::Terminator)) {
    keep(part, t, begin);
    if (t == TokenType::Comma && scanningValues) awaitingRow = true;
    if (t == TokenType::Terminator) {
      inInsert = false;
      scanningValues = false;
      inStatement_ = false;
    }
  } else if (t != TokenType::Eof) {
    unscan(part, t, begin);
  }
  return std::nullopt;
}

}  // namespace halvorix::sql
