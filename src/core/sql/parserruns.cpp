// The parser's batching fast paths: where the read buffer holds whole what the token rules would
// read part by part, these take it at once and give the parts (or the run of them) that the token
// rules would have given.

#include <cstring>

#include "core/sql/parser.h"
#include "core/sql/rowrun.h"
#include "core/sql/text.h"

namespace halvorix::sql {

namespace {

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
// which the token `end` («,» or «;») follows, as the token rules give them. Inline: called apart,
// it cost a run of one-row statements (gen_dump C) 0.8% more instructions.
[[gnu::always_inline]] inline void keepRowTokens(QueryPart& part, std::size_t begin, std::size_t n,
                                                 TokenType end) {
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

// Parses what a head scanned from the same bytes, in the same state, would give: the head as the
// part, its row's «(» as the token read ahead, a VALUES list waiting for its row.
bool Parser::reuseLastHead(QueryPart& part) {
  if (!scanner_.takeIfNext(lastHead_.text(), '(')) return false;
  part.type = QueryPartType::InsertHead;
  part.tokens.assign(lastHead_.tokens.begin(), lastHead_.tokens.end());
  part.text().assign(lastHead_.text());
  place_ = Place::AwaitingRow;
  held_.type = TokenType::OpenParen;
  held_.literal.assign("(");
  held_.held = true;
  return true;
}

// After a reused head: its row, when the read buffer holds it whole and «;» right after it, joins
// the head's part, with the tokens the row's own part would have had.
void Parser::takeWholeRow(QueryPart& part) {
  if (!scanner_.rowRulesApply())
    return;  // SQLite's rows, and an sql_mode's, go through the token rules
  const std::size_t n = wholeRowLength(scanner_.bufferedInput(), ";");
  if (n == std::string_view::npos) return;
  const std::size_t begin = part.size();
  part.text().push_back('(');  // the token read ahead
  held_.held = false;
  scanner_.takeBuffered(n + 2, part.text());
  keepRowTokens(part, begin, n, TokenType::Terminator);
  part.type = QueryPartType::Statement;
  part.wholeHead = begin;
  place_ = Place::BetweenStatements;
  openBraces_ = 0;
  takeStatementRun(part);
}

// After a one-row statement taken whole: the statements after it that begin with the same head,
// and that the read buffer holds whole, join it as a run.
void Parser::takeStatementRun(QueryPart& part) {
  const std::string_view head = lastHead_.text();
  const std::size_t firstEnd = part.size();
  const std::size_t firstTokens = part.tokens.size();
  // A run stays short of `heldTokenLimit`, as in a buffer of the first reads: its tokens are
  // held whole, and tiny rows have nearly as many tokens as bytes.
  while (part.size() < heldTokenLimit) {
    const std::string_view rest = scanner_.bufferedInput();
    if (rest.size() <= head.size() || rest[head.size()] != '(' ||
        std::memcmp(rest.data(), head.data(), head.size()) != 0) {
      return;
    }
    const std::size_t n = wholeRowLength(rest.substr(head.size() + 1), ";");
    if (n == std::string_view::npos) return;
    const std::size_t begin = part.size();
    scanner_.takeBuffered(head.size() + n + 3, part.text());
    const std::size_t k = part.tokens.size();
    part.tokens.insert(part.tokens.end(), lastHead_.tokens.begin(), lastHead_.tokens.end());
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
    const std::string_view rest = scanner_.bufferedInput();
    const std::size_t blanks = blankRunLength(rest);
    if (blanks >= rest.size() || rest[blanks] != '(') return;
    const std::size_t n = wholeRowLength(rest.substr(blanks + 1), ",;");
    if (n == std::string_view::npos) return;
    const bool last = rest[blanks + n + 2] == ';';
    const std::size_t begin = part.size();
    scanner_.takeBuffered(blanks + n + 3, part.text());
    if (blanks > 0) part.tokens.push_back({TokenType::Whitespace, begin, blanks});
    keepRowTokens(part, begin + blanks, n, last ? TokenType::Terminator : TokenType::Comma);
    addToRun(part, firstEnd, firstTokens);
    if (last) {
      place_ = Place::BetweenStatements;
      return;
    }
  }
}

// After a line of COPY data: the lines after it that the read buffer holds whole join it as a run,
// the last with the end-of-data line when it follows. A line that begins with «\.» is left to
// the line rules.
void Parser::takeCopyRun(QueryPart& part) {
  const std::size_t firstEnd = part.size();
  const std::size_t firstTokens = part.tokens.size();
  while (part.size() < heldTokenLimit) {  // as for statement runs
    const std::string_view rest = scanner_.bufferedInput();
    if (rest.empty() || rest[0] == '\\') return;
    const void* lineFeed = std::memchr(rest.data(), '\n', rest.size());
    if (lineFeed == nullptr) return;
    const auto n = static_cast<std::size_t>(static_cast<const char*>(lineFeed) - rest.data()) + 1;
    const std::size_t begin = part.size();
    scanner_.takeBuffered(n, part.text());
    part.tokens.push_back({TokenType::Word, begin, n});
    addToRun(part, firstEnd, firstTokens);
    if (takeEndOfData(part)) {
      part.runEnds.back() = {part.size(), part.tokens.size()};
      return;
    }
  }
}

}  // namespace halvorix::sql
