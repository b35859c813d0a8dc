// The parser for a tool without the dialect's client: PostgreSQL's COPY data as the rows of a
// multi-row INSERT, psql's commands and the calls that write a large object as SQL.

#include <cstring>

#include "core/sql/parser.h"
#include "core/sql/text.h"

namespace halvorix::sql {

namespace {

// The command line of a part, without the blanks around it.
std::string commandLineOf(const QueryPart& part) { return std::string(trimBlanks(part.text())); }

}  // namespace

void Parser::replaceStatement(QueryPart& part, std::string_view text, TokenType firstType) {
  const std::size_t lead = blankRunLength(part.text());
  part.tokens.clear();
  part.text().resize(lead);
  if (lead > 0) part.tokens.push_back({TokenType::Whitespace, 0, lead});
  const std::size_t space = text.find(' ');
  part.append(firstType, text.substr(0, space));
  const std::size_t semicolon = text.rfind(';');
  if (space != std::string_view::npos && space < semicolon) {
    part.append(TokenType::Whitespace, " ");
    part.append(TokenType::Word, text.substr(space + 1, semicolon - space - 1));
  }
  part.append(TokenType::Terminator, ";");
  if (semicolon + 1 < text.size()) part.append(TokenType::Whitespace, text.substr(semicolon + 1));
}

void Parser::wrapInDelimiterLines(QueryPart& part) {
  const std::size_t lead = blankRunLength(part.text());
  const std::size_t end = part.tokens.back().begin;  // the statement's «;»
  const std::string body = part.text().substr(lead, end - lead);
  part.tokens.clear();
  part.text().resize(lead);
  if (lead > 0) part.tokens.push_back({TokenType::Whitespace, 0, lead});
  part.append(TokenType::Word, "DELIMITER ;;\n" + body);
  part.append(TokenType::Terminator, ";;");
  part.append(TokenType::Whitespace, "\nDELIMITER ;\n");
}

MaybeError Parser::psqlCommandWithoutClient(QueryPart& part) {
  switch (part.type) {
    case QueryPartType::Encoding: {
      // «\encoding NAME» sets what the server takes the client's bytes for.
      std::string name(trimBlanks(part.text()).substr(std::strlen("\\encoding")));
      name = std::string(trimBlanks(name));
      std::string quoted;
      for (const char c : name) quoted += c == '\'' ? "''" : std::string(1, c);
      replaceStatement(part, "SET client_encoding = '" + quoted + "';\n", TokenType::Set);
      part.type = QueryPartType::Set;
      part.clientCommand = false;
      followSet(part);
      return std::nullopt;
    }
    case QueryPartType::Restrict:
    case QueryPartType::Unrestrict:
      // Restricted mode keeps psql from running commands that a dump's data could smuggle in; a
      // tool without psql runs none.
      leftOut_ = true;
      return std::nullopt;
    case QueryPartType::Connect:
      return Error(Errc::ToolCannotRun,
                   "connects to another database («" + commandLineOf(part) +
                       "»), which a tool that sends SQL cannot do: split a dump of one database "
                       "(pg_dump without --create; of a pg_dumpall cluster, a pg_dump of each "
                       "database), or split it for psql");
    default:
      return Error(Errc::ToolCannotRun, "holds psql's command «" + commandLineOf(part) +
                                            "», which only psql runs: split it for psql");
  }
}

MaybeError Parser::largeObjectCallWithoutClient(QueryPart& part) {
  const LargeObjectCall call = largeObjectCallOf(part);
  switch (call.kind) {
    case LargeObjectCall::Kind::None:
      return std::nullopt;
    case LargeObjectCall::Kind::Open:
      // The descriptor that lowrite writes through lives only within its transaction: lo_put names
      // the object and the offset instead.
      largeObjectOid_ = call.oid;
      largeObjectOffset_ = 0;
      leftOut_ = true;
      return std::nullopt;
    case LargeObjectCall::Kind::Close:
      largeObjectOid_.clear();
      leftOut_ = true;
      return std::nullopt;
    case LargeObjectCall::Kind::Write:
      break;
  }
  const LargeObjectWrite w = largeObjectWriteOf(part);
  if (largeObjectOid_.empty() || !w.cuttable || w.put) {
    return Error(Errc::ToolCannotRun,
                 "writes a large object in a form that cannot be turned into lo_put calls («" +
                     std::string(trimBlanks(part.textFrom(0)).substr(0, 80)) +
                     "»): split it for psql");
  }
  replaceStatement(part,
                   "SELECT pg_catalog.lo_put('" + largeObjectOid_ + "', " +
                       std::to_string(largeObjectOffset_) + ", " + std::string(w.literal) + ");",
                   TokenType::Word);
  largeObjectOffset_ += w.hex.size() / 2;
  return std::nullopt;
}

MaybeError Parser::readCopyHeadAsInsert(QueryPart& part, CopyData data) {
  if (data == CopyData::Block) {
    return Error(Errc::ToolCannotRun,
                 "holds COPY data in CSV or binary form («" +
                     std::string(trimBlanks(part.text().substr(0, part.text().find('\n')))) +
                     "»), which only psql reads: dump it in pg_dump's plain form, or split it "
                     "for psql");
  }
  Result<std::string> target = CopyAsInsert::targetOf(part);
  if (!target) return target.error();
  if (const std::size_t n = endOfDataNext(); n > 0) {
    // A table without rows: nothing to insert.
    scanner_.skipBuffered(n);
    place_ = Place::BetweenStatements;
    leftOut_ = true;
    return std::nullopt;
  }
  place_ = Place::CopyData;
  copyRows_ = true;
  firstCopyRow_ = true;
  copyTarget_ = std::move(*target);
  // An unquoted name holds no «)»: a target that ends with one lists its columns.
  copyColumns_ = copyTarget_.back() == ')';
  if (!copyColumns_) {
    leftOut_ = true;
    return std::nullopt;
  }
  // «INSERT INTO table (columns) OVERRIDING SYSTEM VALUE VALUES» and its line feed, as the token
  // rules would give it; the blanks before the COPY stay. COPY writes identity columns GENERATED
  // ALWAYS as they come, an INSERT only when told so.
  const std::size_t lead = blankRunLength(part.text());
  part.tokens.clear();
  part.text().resize(lead);
  if (lead > 0) part.tokens.push_back({TokenType::Whitespace, 0, lead});
  part.append(TokenType::Insert, "INSERT");
  part.append(TokenType::Whitespace, " ");
  part.append(TokenType::Word, "INTO");
  part.append(TokenType::Whitespace, " ");
  part.append(TokenType::Word, copyTarget_);
  part.append(TokenType::Whitespace, " ");
  part.append(TokenType::Word, "OVERRIDING SYSTEM VALUE");
  part.append(TokenType::Whitespace, " ");
  part.append(TokenType::Values, "VALUES");
  part.append(TokenType::Whitespace, "\n");
  part.type = QueryPartType::InsertHead;
  return std::nullopt;
}

MaybeError Parser::readCopyRow(QueryPart& part) {
  MaybeError err;
  if (!copyColumns_) {
    // «INSERT INTO table DEFAULT VALUES;» for an empty line, of a table without columns.
    std::string_view line;
    std::size_t consume = 0;
    if (!nextCopyLine(part, false, line, consume, err)) return err;
    std::string text = "INSERT INTO " + copyTarget_;
    if (line.empty()) {
      text += " DEFAULT VALUES;";
    } else {
      text += " OVERRIDING SYSTEM VALUE VALUES ";
      CopyAsInsert::appendRow(line, text);
      text += ';';
    }
    if (consume > 0) scanner_.skipBuffered(consume);
    part.text() = firstCopyRow_ ? "" : "\n";
    firstCopyRow_ = false;
    replaceStatement(part, text, TokenType::Insert);
    part.type = QueryPartType::Statement;
    (void)endOfCopyRows();
    return std::nullopt;
  }
  part.type = QueryPartType::Row;
  if (!appendCopyRow(part, false, err)) return err;
  // The rows after it that the read buffer holds whole join it as a run.
  if (!wholeRuns_) return std::nullopt;
  const std::size_t firstEnd = part.size();
  const std::size_t firstTokens = part.tokens.size();
  while (copyRows_ && part.size() < heldTokenLimit) {
    if (!appendCopyRow(part, true, err)) break;
    if (part.runEnds.empty()) part.runEnds.push_back({firstEnd, firstTokens});
    part.runEnds.push_back({part.size(), part.tokens.size()});
  }
  return std::nullopt;
}

bool Parser::nextCopyLine(QueryPart& part, bool bufferedOnly, std::string_view& line,
                          std::size_t& consume, MaybeError& err) {
  const std::string_view rest = scanner_.bufferedInput();
  const void* lineFeed = std::memchr(rest.data(), '\n', rest.size());
  if (lineFeed != nullptr) {
    consume = static_cast<std::size_t>(static_cast<const char*>(lineFeed) - rest.data()) + 1;
    line = rest.substr(0, consume);
  } else {
    if (bufferedOnly) return false;
    consume = 0;
    copyLine_.clear();
    err = scanner_.scanRestOfLine(copyLine_);
    if (err) return false;
    if (copyLine_.empty() || copyLine_.back() != '\n') {
      // The input ended inside the data: a line cut short is no row.
      endedInsideCopy_ = true;
      place_ = Place::BetweenStatements;
      copyRows_ = false;
      part.clear();
      part.text() = copyLine_;
      part.type = part.size() == 0 ? QueryPartType::End : QueryPartType::Statement;
      if (part.size() > 0) keep(part, TokenType::Word, 0);
      return false;
    }
    line = copyLine_;
  }
  line.remove_suffix(1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return true;
}

bool Parser::endOfCopyRows() {
  const std::size_t n = endOfDataNext();
  if (n == 0) return false;
  scanner_.skipBuffered(n);
  place_ = Place::BetweenStatements;
  copyRows_ = false;
  return true;
}

bool Parser::appendCopyRow(QueryPart& part, bool bufferedOnly, MaybeError& err) {
  std::string_view line;
  std::size_t consume = 0;
  if (!nextCopyLine(part, bufferedOnly, line, consume, err)) return false;
  // Rows after the first begin on a line of their own, as mysqldump's do.
  if (!firstCopyRow_) part.append(TokenType::Whitespace, "\n");
  firstCopyRow_ = false;
  const std::size_t begin = part.size();
  // A line in the read buffer has the rest of the buffer after it; one in copyLine_ its line end.
  CopyAsInsert::appendRow(line, part.text(),
                          consume > 0 ? scanner_.bufferedInput().size() : copyLine_.size());
  if (consume > 0) scanner_.skipBuffered(consume);
  part.tokens.push_back({TokenType::OpenParen, begin, 1});
  part.tokens.push_back({TokenType::Word, begin + 1, part.size() - begin - 2});
  part.tokens.push_back({TokenType::CloseParen, part.size() - 1, 1});
  if (endOfCopyRows()) {
    part.append(TokenType::Terminator, ";");
  } else {
    part.append(TokenType::Comma, ",");
  }
  return true;
}

}  // namespace halvorix::sql
