#include "core/sql/ridingcommands.h"

#include "core/sql/text.h"

namespace halvorix::sql {

namespace {

// Whether a word of a statement begins a client command.
bool beginsCommand(std::string_view word, bool psql) {
  if (word.size() < 2 || word[0] != '\\') return false;
  const char c = word[1];
  // psql: «\;» and «\:» put the character into the statement.
  if (psql) return c != ';' && c != ':' && c != '\\';
  // The mysql client's (and mariadb's) commands are one character; any other, «\N» (NULL) or
  // «\b», the client leaves in the statement, as it leaves it in the dump.
  return std::string_view("?CGPRTWcdeghnpqrstuwx#.!").find(c) != std::string_view::npos;
}

// Whether the command ends or clears the statement it stands in: what the client sends of it
// then is not the part the parser read.
bool endsStatement(std::string_view word, bool psql) {
  if (psql) {
    const std::string_view name = word.substr(1);
    return name.starts_with("g") || name == "r" || name == "reset" || name == "watch" ||
           name == "crosstabview";
  }
  const char c = word[1];
  return c == 'c' || c == 'g' || c == 'G';
}

// The mysql client's commands that take no argument: only their two characters are theirs.
bool takesNoArgument(char c) {
  return c == 'e' || c == 'n' || c == 'p' || c == 'q' || c == 's' || c == 't' || c == 'W' ||
         c == 'w' || c == 'x' || c == '#';
}

}  // namespace

RidingCommands cutRidingCommands(const QueryPart& part, bool psql) {
  RidingCommands out;
  const std::string_view text = part.text();
  const std::size_t n = part.tokens.size();
  // The cuts, as [begin, end) of the text.
  std::vector<std::pair<std::size_t, std::size_t>> cuts;
  bool inVersionedComment = false;
  for (std::size_t i = 0; i < n; ++i) {
    const QueryPart::TokenSpan& t = part.tokens[i];
    const std::string_view literal = part.literal(i);
    if (!psql && literal == "/" && i + 2 < n && part.literal(i + 1) == "*" &&
        part.literal(i + 2).starts_with("!")) {
      inVersionedComment = true;
    }
    if (t.type != TokenType::Word || !beginsCommand(literal, psql)) continue;
    if (endsStatement(literal, psql)) {
      out.outcome = RidingCommands::Outcome::Refused;
      out.command = std::string(literal.substr(0, psql ? literal.size() : 2));
      return out;
    }
    std::size_t end = text.find('\n', t.begin);
    if (end == std::string_view::npos) end = text.size();
    if (!psql) {
      if (takesNoArgument(literal[1])) {
        end = t.begin + 2;
      } else {
        // Up to the delimiter, or to the «*/» that closes the versioned comment.
        for (std::size_t k = i + 1; k < n && part.tokens[k].begin < end; ++k) {
          const bool closesComment = inVersionedComment && part.literal(k) == "*" && k + 1 < n &&
                                     part.literal(k + 1) == "/";
          if (part.tokens[k].type == TokenType::Terminator || closesComment) {
            end = part.tokens[k].begin;
            break;
          }
        }
      }
    }
    cuts.emplace_back(t.begin, end);
    while (i + 1 < n && part.tokens[i + 1].begin < end) ++i;
  }
  if (cuts.empty()) return out;
  out.outcome = RidingCommands::Outcome::Cut;
  out.part.type = part.type;
  std::string& kept = out.part.text();
  std::size_t from = 0;
  std::size_t c = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const QueryPart::TokenSpan& t = part.tokens[i];
    // The piece of the token that no cut takes.
    std::size_t b = t.begin;
    const std::size_t e = t.begin + t.size;
    while (c < cuts.size() && cuts[c].second <= b) ++c;
    if (c < cuts.size() && cuts[c].first <= b) b = std::min(e, cuts[c].second);
    std::size_t pieceEnd = e;
    if (c < cuts.size() && cuts[c].first > b && cuts[c].first < e) pieceEnd = cuts[c].first;
    if (b >= pieceEnd) continue;
    from = kept.size();
    kept.append(text.substr(b, pieceEnd - b));
    out.part.addToken(t.type, from);
  }
  return out;
}

std::string psqlCommandItself(std::string_view line) {
  std::size_t i = line.find_first_not_of(" \t\r\n\xEF\xBB\xBF");
  if (i == std::string_view::npos) return std::string(line);
  const std::size_t begin = i;
  ++i;  // the backslash of the command
  while (i < line.size() && !isBlank(line[i]) && line[i] != '\\') ++i;
  char quote = 0;
  for (; i < line.size() && line[i] != '\n'; ++i) {
    const char c = line[i];
    if (quote != 0) {
      if (quote == '\'' && c == '\\') {
        ++i;  // an escape inside '…'
      } else if (c == quote) {
        quote = 0;
      }
    } else if (c == '\'' || c == '"' || c == '`') {
      quote = c;
    } else if (c == '\\') {
      break;
    }
  }
  if (i >= line.size() || line[i] == '\n') {
    // Nothing rides on it: the line as it stands.
    std::string command(line.substr(begin));
    if (command.back() != '\n') command += '\n';
    return command;
  }
  std::string command(trimBlanks(line.substr(begin, i - begin)));
  command += '\n';
  return command;
}

}  // namespace halvorix::sql
